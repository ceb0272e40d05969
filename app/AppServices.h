#pragma once
#include "Services.h"

#include <memory>

// Installs services in the slots that are empty while it lives, and takes out
// again those still installed when it goes (a test's fakes stay as they are).
class TServiceFill
{
public:
    explicit TServiceFill(const TServices &own);
    ~TServiceFill();
    TServiceFill(const TServiceFill &) = delete;
    TServiceFill &operator=(const TServiceFill &) = delete;

private:
    TServices m_filled;
};

// The program's own services, for its whole run: made by main before the main
// window, it fills the slots still empty with the machine's printers, the exports
// and the $5 import, the printing of reports and of listings, and the filing
// windows, and takes them out again when it goes. It installs no clock (the real
// one is used), no address opener (the main window then hands addresses to the
// desktop itself) and no update service (the main window then checks through its
// own update check); the backup and the check-up come with the main window
// (TWindowServices).
class TAppServices
{
public:
    TAppServices();
    ~TAppServices();

private:
    struct TParts;
    std::unique_ptr<TParts> m_parts;
    std::unique_ptr<TServiceFill> m_fill;
};

// The services the main window gives while it lives: the backup and the limit
// check-up of its data module.
class TWindowServices
{
public:
    TWindowServices();
    ~TWindowServices();

private:
    struct TParts;
    std::unique_ptr<TParts> m_parts;
    std::unique_ptr<TServiceFill> m_fill;
};
