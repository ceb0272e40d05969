#pragma once

// The numbers of the reference rows the program's rules speak of: the committee
// types (COMTYPE), the name types (NAMETYPE) and the account types (ACCTTYPE).

namespace TCommitteeType {
constexpr int Candidate = 1;
constexpr int CandidatePAC = 2; // supporting or opposing a candidate
constexpr int BallotMeasure = 3;
constexpr int PoliticalAction = 4;
constexpr int PoliticalParty = 5;
constexpr int PoliticalOrganization = 6;
constexpr int Recall = 7;
constexpr int SegregatedFund = 8;
constexpr int RecallCandidate = 9; // a candidate committee in a recall election
constexpr int OutOfState = 10;
constexpr int Exploratory = 11;
constexpr int Unknown = 12; // never offered
// Files independent-expenditure reports only: a registration for its statement of
// organisation, no summary pages.
constexpr int IndependentExpenditure = 14;
} // namespace TCommitteeType

namespace TNameType {
constexpr int Individual = 1;
constexpr int Committee = 2;
constexpr int Bank = 3;
constexpr int Vendor = 4;
constexpr int Candidate = 5;
constexpr int Other = 6;
constexpr int QualifyingContributor = 7;
constexpr int QualifyingSolicitor = 8;
} // namespace TNameType

namespace TAccountType {
constexpr int Bank = 1;
constexpr int Equity = 2;
constexpr int Liability = 3;
constexpr int Income = 4;
constexpr int Expense = 5;
constexpr int Payable = 6;
constexpr int Receivable = 7;
} // namespace TAccountType
