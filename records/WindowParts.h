#pragma once

class TCalendar;
class TCommitteeStore;
class TDataNotices;
class TLimits;
class TLookups;
class TPosting;
class TRecordSet;
class Tdm;

// What the list windows are given: the lookups (the connection, the options and
// the names) and the notices that bring an open window up to date.
struct TListParts
{
    TLookups &lookups;
    TDataNotices &notices;
};

// What the entry windows (and the register that opens them) are given: the
// posting routines, the filing calendar, the names and lookups, and the
// contribution limits.
struct TEntryParts
{
    TPosting &posting;
    const TCalendar &calendar;
    TLookups &lookups;
    const TLimits &limits;
};

// What the committee window is given: the committee rows and the committee types
// (ordered by description) its type box offers.
struct TCommitteeParts
{
    TCommitteeStore &store;
    TRecordSet *committeeTypes;
};

// The parts of the data module, for the program's start and the tests that hold it.
TListParts ListPartsOf(Tdm &dm);
TEntryParts EntryPartsOf(Tdm &dm);
TCommitteeParts CommitteePartsOf(Tdm &dm);
