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
// window (the printers, the exchange routines, the printing of reports and
// listings, the filing windows, the desktop's address opener).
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
