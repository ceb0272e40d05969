/*
 * Describes the main window's menu tree as constant data, one row per entry, so that menus can be
 * changed by editing rows rather than window code. Rows stand in display order and give their
 * place in the tree by a depth number. A command row can carry a pointer to a TMainForm method, a
 * child window kind or a transaction type; the window's RunMenuItem takes one such row. Two macros
 * fill in the trailing columns, and one of them lets a build leave the committee commands without
 * handlers. The rows are reached only through MainMenuTable, which hands out a read-only view.
 */
#include "MenuTable.h"

#include "MainFormUnit.h"

#include <array>

namespace {
using M = TMainForm;

#if TLV_HAVE_COMMITTEE_WINDOWS
// The parentheses go round the whole argument, ampersand included, so
// (&M::OpenOrganizationMenuClick) is still a pointer to a member function; writing the ampersand
// outside, as in &(M::OpenOrganizationMenuClick), would not form one. A method passed through here
// must be defined somewhere in a build with the switch on, because the table then refers to it.
#define COMMITTEE_WINDOW(h) (h)
#else
// The argument is dropped by the preprocessor, so the table makes no reference to the method and
// the program can be linked without its definition. The row itself stays: NewOrganizationMenu
// keeps its caption and help context 1020 but has a null handler, so a reader of the table must
// test the handler before calling through it. An undefined switch counts as 0 in the condition and
// also ends up here.
#define COMMITTEE_WINDOW(h) nullptr
#endif

// Typed transaction entry: the item's transaction type; the command comes with
// the transaction window.
#define TYPED(n) nullptr, nullptr, nullptr, nullptr, n

// Order is structure: a row belongs to the nearest earlier row one level shallower, so
// IndividualReceive1 (3) sits under IndividualContribution1 (2), Contributions1 (1) and
// Transactions1 (0). Moving a parent means moving its children too. Columns are positional: a hint
// needs nullptr before it for the shortcut, or it would be taken as one. TYPED(0) fills shortcut,
// hint, handler and child kind with nulls, then type 0, so zero is a real type. Types can repeat:
// ContributeTo1 and OtherDisbursements1 both use 23. Captions repeat as well, so identify rows by
// name, which is null in caption-less rows. In captions, && shows one ampersand.
const TMenuItemDef Table[] = {
    // depth, name, caption, tag, visible, help context, shortcut, hint, handler, child kind
    {0, "File1", "&File", 0, true, 0},
    {1, "NewOrganizationMenu", "&New Committee", 0, true, 1020, nullptr, nullptr,
     COMMITTEE_WINDOW(&M::NewOrganizationMenuClick)},
    {1, "OpenOrganizationMenu", "&Open Committee", 0, true, 1030, nullptr, nullptr,
     COMMITTEE_WINDOW(&M::OpenOrganizationMenuClick)},
    {1, "DeleteOrganization1", "&Delete Committee", 0, true, 1040, nullptr, nullptr,
     COMMITTEE_WINDOW(&M::DeleteOrganization1Click)},
    {1, "CommitteeProperties1", "Co&mmittee Properties", 1, true, 1045, nullptr, nullptr,
     COMMITTEE_WINDOW(&M::CommitteeProperties1Click)},
    {1, "CommitteeActions1", "Committee &Actions", 1, true, 1050},
    {2, "Export1", "E&xport", 0, true, 1052},
    {3, "ExportNames1", "Names", 1, true, 1052, nullptr, "Export All Data from Database"},
    {3, "ExportContributors1", "Contributors with Totals", 0, true, 1052},
    {3, "ExportFiltered1", "Filtered", 0, true, 1052},
    {3, "Export5Contributions1", "$5 Contributions", 0, false, 0},
    {2, "Import1", "I&mport", 0, true, 1052},
    {3, "ImportNames1", "&Import Names", 1, true, 1052, nullptr, "Import Data Into Database"},
    {3, "Import5Contributions1", "Import $5 &Contributions", 0, false, 0},
    {2, "ChangeFilerid1", "Correct &Filer ID", 0, true, 1050, nullptr, nullptr,
     &M::ChangeFilerid1Click},
    {2, "ClearAllTransactions1", "Clear All &Transactions", 0, true, 1050, nullptr, nullptr,
     &M::ClearAllTransactions1Click},
    {2, "ClearAllNamesTransactions1", "Clear All Names && Transactions", 0, true, 1050, nullptr,
     nullptr, &M::ClearAllNamesTransactions1Click},
    {2, "Terminate1", "&Terminate", 1, false, 1050, nullptr, nullptr, &M::Terminate1Click},
    {2, "ClearTriggers1", "Clear Triggers", 0, false, 1050, nullptr, nullptr,
     &M::ClearTriggers1Click},
    {2, "ConvertExploratoryMenuItem", "Convert Exploratory to Candidate Committee", 2, true, 1050,
     nullptr, nullptr, &M::ConvertExploratoryMenuItemClick},
    {2, "TriggerandLimitCheck1", "Trigger and Limit Check", 0, true, 1050},
    {1, nullptr, nullptr, 0, true, 0},
    {1, "OpenClosedPeriod1", "&Set current period ...", 0, true, 1065, nullptr, nullptr,
     &M::OpenClosedPeriod1Click},
    {1, "Preferences1", "&Preferences", 0, true, 1070},
    {1, nullptr, nullptr, 0, true, 0},
    {1, "Database1", "Data&base", 0, true, 1060},
    {2, "Backup1", "&Backup ...", 0, true, 1060},
    {2, "Restore1", "&Restore ...", 0, true, 1060},
    {1, nullptr, nullptr, 0, true, 0},
    {1, "Exit1", "E&xit", 0, true, 0, "Alt+F4", nullptr, &M::Exit1Click},

    {0, "Lists1", "&Lists", 1, true, 2000},
    {1, "Accounts1", "&Accounts", 1, true, 2030, nullptr, nullptr, &M::Accounts1Click,
     "TAccountsListForm"},
    {1, "Names1", "&Names", 1, true, 2020, nullptr, nullptr, &M::Names1Click, "TNamesListForm"},
    {1, "CampaignLimits1", "&Campaign Limits", 0, true, 2040},

    {0, "Transactions1", "&Transactions", 1, true, 3000},
    {1, "PreviousCommittee1", "&Previous Committee", 0, true, 3020},
    {2, "SetPreviousSurplus1", "Set Previous Campaign &Surplus", 0, true, 3020},
    {2, "EnterPreviousDebts1", "&Enter Previous Debt(s)", 0, true, 3020, TYPED(19)},
    {2, "PayPreviousDebts1", "&Pay on Previous Debt(s)", 0, true, 3020},
    {1, "Contributions1", "&Contributions", 0, true, 3030},
    {2, "IndividualContribution1", "&Individual/Personal/Family contribution", 0, true, 3031},
    {3, "IndividualReceive1", "&Receive", 0, true, 3031, TYPED(0)},
    {3, "IndividualRefund1", "Re&fund", 0, true, 3031},
    {2, "CommitteeContribution1", "&Committee Contribution", 0, true, 3032},
    {3, "CommitteeReceive1", "&Receive", 0, true, 3032, TYPED(3)},
    {3, "CommitteeRefund1", "Re&fund", 0, true, 3032},
    {2, "CECParticipatingFundingMI", "Clean Campaign &Participating Funding", 0, true, 3037},
    {3, "ParticipatingReceive1", "&Receive", 0, true, 3037, TYPED(7)},
    {3, "ParticipatingRefund1", "Re&fund", 0, true, 3037},
    {2, "CECQualifyingContributionsMI", "Qualifying Contributions", 0, true, 3039},
    {3, "QualifyingReceive1", "&Receive", 0, true, 3039, TYPED(15)},
    {3, "QualifyingRefund1", "Re&fund", 0, true, 3039},
    {3, nullptr, nullptr, 0, true, 0},
    {3, "SubmitQualifying1", "&Submit $5 Qualifying Contributions to CCEC Fund", 0, true, 3039,
     TYPED(17)},
    {3, "AggregateQualifying1", "Enter &Aggregate Amount of Qualifying Contributions", 0, true, 0,
     TYPED(18)},
    {2, nullptr, nullptr, 0, true, 0},
    {2, "SmallContributions1", "&Small (Aggregate $25 or less)", 0, true, 3033, TYPED(2)},
    {2, "InKindContribution1", "In-&Kind Contribution", 0, true, 3034, TYPED(5)},
    {2, nullptr, nullptr, 0, true, 0},
    {2, "ContributeTo1", "&Contribute to ...", 0, true, 3035, TYPED(23)},
    {1, "Expenditures1", "&Expenditures", 0, true, 0},
    {2, "RecordExpenditure1", "Record an E&xpenditure", 0, true, 3049, TYPED(32)},
    {2, "EnterBills1", "&Enter Bills", 0, true, 3041, TYPED(26)},
    {2, "PayBill1", "&Pay Bill", 0, true, 3042},
    {2, "ReceiveCredit1", "Receive &Credit from Vendor", 0, true, 3043},
    {2, nullptr, nullptr, 0, true, 0},
    {2, "ReceiveRebates1", "&Receive Rebates or Refunds", 0, true, 3044, TYPED(21)},
    {2, nullptr, nullptr, 0, true, 0},
    {2, "InKindExpenditure1", "In-&Kind Expenditure", 0, true, 3045},
    {1, "Loans1", "&Loans", 0, true, 0},
    {2, "CandidateLoan1", "&Candidate Loan", 0, true, 3051},
    {3, "ReceiveCandidateLoan1", "&Receive Candidate Loan", 0, true, 3051, TYPED(9)},
    {3, "RepayCandidateLoan1", "Re&pay Candidate Loan", 0, true, 3051},
    {3, "AccrueCandidateInterest1", "&Accrue Interest for Candidate Loan", 0, true, 3051},
    {2, "OtherLoan1", "&Other Loan", 0, true, 3052},
    {3, "ReceiveOtherLoan1", "&Receive Other Loan", 0, true, 3052, TYPED(12)},
    {3, "RepayOtherLoan1", "Re&pay Other Loan", 0, true, 3052},
    {3, "AccrueOtherInterest1", "&Accrue Interest for Other Loan", 0, true, 3052},
    {2, nullptr, nullptr, 0, true, 0},
    {2, "CommitteeLoan1", "Committee Loan", 0, true, 3053},
    {3, "MakeLoan1", "&Make Loan", 0, true, 3053, TYPED(25)},
    {3, "ReceiveLoanRepayment1", "Receive Repayment", 0, true, 3053},
    {1, "Transfers1", "&Transfers", 0, true, 3061},
    {2, "TransferFrom1", "&From Another Committee ID", 0, true, 3061, TYPED(29)},
    {2, "TransferTo1", "&To Another Committee ID", 0, true, 3061, TYPED(30)},
    {1, "Other1", "&Other", 0, true, 3081},
    {2, "OtherReceipts1", "&Receipts", 0, true, 3081, TYPED(31)},
    {2, "OtherDisbursements1", "&Disbursements", 0, true, 3081, TYPED(23)},
    {1, "Interest1", "&Interest", 0, true, 3070, TYPED(22)},
    {1, "IndependentExpenditure1", "In&dependent Expenditure", 3, true, 3090, TYPED(8)},

    {0, "Reports1", "&Reports", 1, true, 4000},
    {1, "StatementofOrganization1", "&Statement of Organization", 0, true, 4000},
    {1, "NamesReport1", "&Names Report", 0, false, 4000},
    {1, "NamesFind1", "Names &Find", 0, false, 4000},
    {1, "ReportforFiling1", "&Report for Filing", 0, true, 4000},

    {0, "WindowsMenu", "&Window", 0, true, 7000},
    {1, "Cascade1", "&Cascade", 0, true, 7000, nullptr, nullptr, &M::Cascade1Click},
    {1, "Tile1", "&Tile", 0, true, 7000, nullptr, nullptr, &M::Tile1Click},
    {1, "ArrangeIcons1", "Arrange &Icons", 0, true, 7000, nullptr, nullptr, &M::ArrangeIcons1Click},
    {1, "CloseAll1", "Close &All", 0, true, 7000, nullptr, nullptr, &M::CloseAll1Click},

    {0, "Online1", "&Online", 0, true, 5000},
    {1, "WebSiteLink", "&Vantreo Web Site", 0, true, 5000, nullptr, nullptr, &M::WebSiteLinkClick},
    // The update check comes with the update engine.
    {1, "CheckforUpdate1", "Check for &Update", 0, true, 5000},

    {0, "Help1", "&Help", 0, true, 8000},
    // There is no help viewer: the help commands open the online manual.
    {1, "Contents1", "&Contents", 0, false, 0, nullptr, "Display the help contents screen",
     &M::OnlineHandbook1Click},
    {1, "SearchforHelpOn1", "&Search for Help On...", 0, false, 0, nullptr,
     "Search help file for a topic", &M::OnlineHandbook1Click},
    {1, "HowtoUseHelp1", "&How to Use Help", 0, false, 0, nullptr, "Help on using the help system",
     &M::OnlineHandbook1Click},
    {1, "OnlineHandbook1", "&Online Handbook", 0, true, 0, nullptr, nullptr,
     &M::OnlineHandbook1Click},
    {1, nullptr, nullptr, 0, true, 0},
    {1, "About1", "&About...", 0, true, 0, nullptr, "Show program information"},
};
} // namespace

// Gives callers the rows without copying them. The array has static storage, so the view and
// pointers to single rows stay usable while the program runs, and a caller may keep a row's
// address with its menu action. The elements are const: state that changes at run time, such as
// whether a command is enabled, has to be kept outside the table.
std::span<const TMenuItemDef> MainMenuTable()
{
    // The span takes its length from the array type, so a row added or removed above changes the
    // size by itself. There is no end marker to look for; a row with a null name is an ordinary
    // entry, and a loop that stopped at one would lose the rest of the menu.
    return Table;
}
