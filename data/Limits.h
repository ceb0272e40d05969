#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

// Contribution types of the LIMITS table that the limit checks use.
constexpr int LimitTypeIndividual = 1;
constexpr int LimitTypeCommittee = 2;          // political committees other than super PACs
constexpr int LimitTypeCertifiedCommittee = 3; // super PACs

// The three classes of limited contributors.
enum class TContributorClass { Individual, PAC, SuperPAC };

// Office class of a committee by its candidate's office: 0 local (1000-1999),
// 1 statewide (2000-2999), 2 legislative (3000-3999), 3 anything else.
int OfficeClassOfOffice(int candOfficeId);

// Colours of the scan's lines: red in the low byte, blue in the high byte.
namespace TLimitColor {
constexpr quint32 Black = 0x000000;
constexpr quint32 Red = 0x0000FF;
constexpr quint32 Blue = 0xFF0000;
} // namespace TLimitColor

// What the violation scan writes: kind 1 appends `text` as a result line in
// `color`, kind 2 sets the status text (empty clears it).
constexpr int LimitScanLine = 1;
constexpr int LimitScanStatus = 2;
using TLimitScanOutput = std::function<void(int kind, quint32 color, const QString &text)>;
