-- Tallivo baseline database, revision 1.
--
-- Run against an empty dialect 3 database whose default character set is
-- WIN1252 (the setup tool creates the file, then feeds this script to it one
-- statement at a time). The program's start-up brings the database from
-- revision 1 to the current revision: it fills the filing calendar of the
-- later cycles, their contribution limits and the city offices, and adds the
-- SPECIALREPORT column of PERIODS.
--
-- Columns stand in a fixed order: the revision upgrade inserts PERIODS, LIMITS
-- and OFFCODE rows by position, and the backup file lists the columns of
-- ORGS, NAMELIST and TRANSACT in the table's order.

-- ---------------------------------------------------------------------------
-- Committees, their names and their transactions
-- ---------------------------------------------------------------------------

CREATE TABLE ORGS (
    FILERID VARCHAR(20) NOT NULL,
    COMMITTEETYPEID INTEGER NOT NULL,
    NAME VARCHAR(90) NOT NULL,
    ADDRESS1 VARCHAR(40) NOT NULL,
    ADDRESS2 VARCHAR(40),
    CITY VARCHAR(20) NOT NULL,
    STATE VARCHAR(2) NOT NULL,
    ZIP VARCHAR(10) NOT NULL,
    MAILADDRESS1 VARCHAR(40),
    MAILADDRESS2 VARCHAR(40),
    MAILCITY VARCHAR(20),
    MAILSTATE VARCHAR(2),
    MAILZIP VARCHAR(10),
    PHONE VARCHAR(14),
    FAXPHONE VARCHAR(14),
    EMAIL VARCHAR(150),
    CHNAME VARCHAR(50) NOT NULL,
    CHADDRESS1 VARCHAR(40),
    CHADDRESS2 VARCHAR(40),
    CHCITY VARCHAR(20),
    CHSTATE VARCHAR(2),
    CHZIP VARCHAR(10),
    CHPHONE VARCHAR(14),
    CHFAXPHONE VARCHAR(14),
    CHOCCUPATION VARCHAR(50),
    CHEMPLOYER VARCHAR(50),
    TRNAME VARCHAR(50) NOT NULL,
    TRADDRESS1 VARCHAR(40),
    TRADDRESS2 VARCHAR(40),
    TRCITY VARCHAR(20),
    TRSTATE VARCHAR(2),
    TRZIP VARCHAR(10),
    TRPHONE VARCHAR(14),
    TRFAXPHONE VARCHAR(14),
    TROCCUPATION VARCHAR(50),
    TREMPLOYER VARCHAR(50),
    CANDNAME VARCHAR(50),
    CANDADDRESS1 VARCHAR(40),
    CANDADDRESS2 VARCHAR(40),
    CANDCITY VARCHAR(20),
    CANDSTATE VARCHAR(2),
    CANDZIP VARCHAR(10),
    CANDPARTY VARCHAR(30),
    CANDOFFICEID INTEGER,
    CANDCOUNTYID INTEGER,
    CANDINCUMBANT VARCHAR(1),
    CANDPHONE VARCHAR(14),
    CANDFAXPHONE VARCHAR(14),
    CANDEMAIL VARCHAR(50),
    CANDOFFICENAME VARCHAR(30),
    CANDYEAR SMALLINT,
    DESIGNEENAME VARCHAR(50),
    DESIGNEEADDRESS1 VARCHAR(40),
    DESIGNEEADDRESS2 VARCHAR(40),
    DESIGNEECITY VARCHAR(20),
    DESIGNEESTATE VARCHAR(2),
    DESIGNEEZIP VARCHAR(10),
    DESIGNEEPHONE VARCHAR(14),
    DESIGNEEFAXPHONE VARCHAR(14),
    DESIGNEEEMAIL VARCHAR(50),
    SPONSOR VARCHAR(50),
    SPONSORADDRESS1 VARCHAR(40),
    SPONSORCITY VARCHAR(20),
    SPONSORSTATE VARCHAR(2),
    SPONSORZIP VARCHAR(10),
    SPONSORRELATIONSHIP VARCHAR(40),
    REG_DATE TIMESTAMP,
    AMEND_DATE TIMESTAMP,
    ALLOWEXCESS VARCHAR(1),
    EXCESS_DATE TIMESTAMP,
    OUTOFSTATE VARCHAR(1),
    CECAPPLYDATE TIMESTAMP,
    CECDATE TIMESTAMP,
    NOACTIVITYDATE TIMESTAMP,
    LASTREPORTDATE TIMESTAMP,
    TRIGGERLEVELPRIMARY INTEGER,
    TRIGGERLEVELGENERAL INTEGER,
    GENREPORTFLAG VARCHAR(1),
    GENREPORTDATE TIMESTAMP,
    MODIFIED_DATE TIMESTAMP NOT NULL,
    MODIFIED_USER VARCHAR(20) NOT NULL,
    DELETED VARCHAR(1),
    FINANCIALINSTITUTION1 VARCHAR(30),
    FINANCIALINSTITUTION2 VARCHAR(30),
    FINANCIALINSTITUTION3 VARCHAR(30),
    REALLOCATIONFLAG VARCHAR(1),
    FORAGAINST VARCHAR(1),
    STATUS CHAR(1),
    TERM_DATE TIMESTAMP,
    CHEMAIL VARCHAR(150),
    TREMAIL VARCHAR(150)
);

ALTER TABLE ORGS ADD CONSTRAINT PK_ORGS PRIMARY KEY (FILERID);

CREATE TABLE NAMELIST (
    FILERID VARCHAR(20) NOT NULL,
    NAMEID INTEGER NOT NULL,
    NAMETS TIMESTAMP NOT NULL,
    NAMETYPEID INTEGER NOT NULL,
    NAME VARCHAR(50) NOT NULL,
    ADDRESS1 VARCHAR(40) NOT NULL,
    ADDRESS2 VARCHAR(40),
    CITY VARCHAR(20) NOT NULL,
    STATE VARCHAR(5) NOT NULL,
    ZIP VARCHAR(10) NOT NULL,
    PHONE VARCHAR(14),
    OCCUPATION VARCHAR(50),
    EMPLOYER VARCHAR(50),
    PACID VARCHAR(20),
    FAXPHONE VARCHAR(14),
    EMAIL VARCHAR(30),
    USER1 VARCHAR(10),
    USER2 VARCHAR(10),
    USER3 VARCHAR(10),
    USER4 VARCHAR(10),
    OFFICEID INTEGER,
    AFFILIATION VARCHAR(15),
    COUNTYID INTEGER,
    MODIFIED_DATE TIMESTAMP NOT NULL,
    MODIFIED_USER VARCHAR(20) NOT NULL,
    DELETED VARCHAR(1),
    CANDYEAR SMALLINT
);

ALTER TABLE NAMELIST ADD CONSTRAINT PK_NAMELIST PRIMARY KEY (FILERID, NAMEID);

-- The duplicate-name check of a save, and the names list of one type.
CREATE INDEX IX_NAMELIST_NAME ON NAMELIST (FILERID, NAMETYPEID, NAME);
-- The next number of a committee (max(NAMEID) + 1) reads one index entry.
CREATE DESCENDING INDEX IX_NAMELIST_LASTID ON NAMELIST (FILERID, NAMEID);

CREATE TABLE TRANSACT (
    FILERID VARCHAR(20) NOT NULL,
    TRANSID INTEGER NOT NULL,
    TRANSTS TIMESTAMP,
    TRANSDATE TIMESTAMP,
    NAMEID INTEGER,
    DEBITACCOUNTID INTEGER,
    CREDITACCOUNTID INTEGER,
    AMOUNT DOUBLE PRECISION,
    TRANSMEMO VARCHAR(255),
    MASTERTRANSID INTEGER,
    REFNO VARCHAR(10),
    PAID VARCHAR(1),
    BENEFIT VARCHAR(1),
    CANDIDATEID INTEGER,
    RECEIPTNO VARCHAR(10),
    EVENTCODE VARCHAR(10),
    EVENTDATE TIMESTAMP,
    CECSOLICITORNAMEID INTEGER,
    DEPOSITBATCH VARCHAR(10),
    CLEARED VARCHAR(1),
    DELETED VARCHAR(1),
    MODIFIED_DATE TIMESTAMP,
    MODIFIED_USER VARCHAR(20),
    BALANCE DOUBLE PRECISION
);

ALTER TABLE TRANSACT ADD CONSTRAINT PK_TRANSACT PRIMARY KEY (FILERID, TRANSID);

-- A committee may hold a hundred thousand transactions: every list, sum and
-- settlement lookup of the program goes through one of these.
CREATE INDEX IX_TRANSACT_NAME ON TRANSACT (FILERID, NAMEID);
CREATE INDEX IX_TRANSACT_ACCOUNTS ON TRANSACT (FILERID, DEBITACCOUNTID, CREDITACCOUNTID, TRANSDATE);
CREATE INDEX IX_TRANSACT_CREDIT_DATE ON TRANSACT (FILERID, CREDITACCOUNTID, TRANSDATE);
CREATE INDEX IX_TRANSACT_MASTER ON TRANSACT (FILERID, MASTERTRANSID);
CREATE INDEX IX_TRANSACT_DATE ON TRANSACT (FILERID, TRANSDATE);
-- The next number of a committee (max(TRANSID) + 1) reads one index entry.
CREATE DESCENDING INDEX IX_TRANSACT_LASTID ON TRANSACT (FILERID, TRANSID);

-- ---------------------------------------------------------------------------
-- Filing calendar, contribution limits, revision
-- ---------------------------------------------------------------------------

-- SPECIALREPORT (CHAR(1)) is added by the upgrade to revision 6.
CREATE TABLE PERIODS (
    CYCLE INTEGER NOT NULL,
    PERIODID INTEGER NOT NULL,
    PERIODNAME VARCHAR(30),
    BEGINDATE TIMESTAMP,
    ENDDATE TIMESTAMP,
    BEGINFILINGDATE TIMESTAMP,
    ENDFILINGDATE TIMESTAMP
);

-- No unique key: an upgrade that resumes below a step re-inserts rows that a
-- later step deletes and writes again, so the calendar ends the same either way.
CREATE INDEX IX_PERIODS_CYCLE ON PERIODS (CYCLE, PERIODID);
CREATE INDEX IX_PERIODS_BEGIN ON PERIODS (BEGINDATE);

-- Limits are whole dollars. The CCEC columns are the limits of a candidate
-- who takes part in public funding.
CREATE TABLE LIMITS (
    CYCLE INTEGER NOT NULL,
    CONTRIBUTIONTYPE INTEGER NOT NULL,
    DESCRIPTION VARCHAR(90),
    REVISEDDATE TIMESTAMP,
    LOCALLIMIT DOUBLE PRECISION,
    STATEWIDELIMIT DOUBLE PRECISION,
    STATUTES VARCHAR(60),
    LEGLIMIT DOUBLE PRECISION,
    CCECLEGLIMIT DOUBLE PRECISION,
    CCECSTATEWIDELIMIT DOUBLE PRECISION
);

ALTER TABLE LIMITS ADD CONSTRAINT PK_LIMITS PRIMARY KEY (CYCLE, CONTRIBUTIONTYPE);

CREATE TABLE GLOBALCONTROL (
    DATABASEREVISION INTEGER
);

-- ---------------------------------------------------------------------------
-- Reference tables
-- ---------------------------------------------------------------------------

CREATE TABLE ACCTTYPE (
    ACCOUNTTYPEID INTEGER NOT NULL,
    ACCOUNTTYPE VARCHAR(20)
);

ALTER TABLE ACCTTYPE ADD CONSTRAINT PK_ACCTTYPE PRIMARY KEY (ACCOUNTTYPEID);

CREATE TABLE ACCOUNTS (
    ACCOUNTID INTEGER NOT NULL,
    ACCOUNTNAME VARCHAR(50),
    ACCOUNTTYPEID INTEGER,
    BALANCESHEET VARCHAR(1)
);

ALTER TABLE ACCOUNTS ADD CONSTRAINT PK_ACCOUNTS PRIMARY KEY (ACCOUNTID);

CREATE TABLE NAMETYPE (
    NAMETYPEID INTEGER NOT NULL,
    NAMETYPE VARCHAR(25)
);

ALTER TABLE NAMETYPE ADD CONSTRAINT PK_NAMETYPE PRIMARY KEY (NAMETYPEID);

CREATE TABLE COMTYPE (
    COMMITTEETYPEID INTEGER NOT NULL,
    COMMITTEETYPEDESCRIPTION VARCHAR(100)
);

ALTER TABLE COMTYPE ADD CONSTRAINT PK_COMTYPE PRIMARY KEY (COMMITTEETYPEID);

-- Offices a candidate may seek.
--   CYCLEYEAR     first election year the code was used for
--   OFFICETERM    term of office in years (0 or null: the program assumes 2)
--   DISTRICTED    1 when the office is elected from a district or precinct
--   PARTISAN      1 when candidates are nominated in a party primary
--   SORTORDER     place of the office on the ballot (0: none)
--   COUNTYID      county of the office's seat; offices of the whole state
--                 and of the legislature sit in the capital's county (11).
--                 0 marks a code kept only for old records: the office lists
--                 offer office 1 and the codes with a county.
-- The office number decides which contribution limit applies: 1000-1999
-- local, 2000-2999 statewide, 3000-3999 legislative, all others local.
-- Codes from 5000 up are city offices rewritten at every start.
CREATE TABLE OFFCODE (
    CYCLEYEAR INTEGER,
    OFFICEID INTEGER NOT NULL,
    OFFICENAME VARCHAR(45),
    OFFICETERM INTEGER,
    DISTRICTED INTEGER,
    PARTISAN INTEGER,
    SORTORDER INTEGER,
    COUNTYID INTEGER
);

ALTER TABLE OFFCODE ADD CONSTRAINT PK_OFFCODE PRIMARY KEY (OFFICEID);

CREATE TABLE COUNTIES (
    COUNTYID INTEGER NOT NULL,
    STATE VARCHAR(2),
    COUNTYNAME VARCHAR(30)
);

ALTER TABLE COUNTIES ADD CONSTRAINT PK_COUNTIES PRIMARY KEY (COUNTYID);

CREATE TABLE STATES (
    STATEID VARCHAR(2) NOT NULL,
    STATENAME VARCHAR(20)
);

ALTER TABLE STATES ADD CONSTRAINT PK_STATES PRIMARY KEY (STATEID);

-- ---------------------------------------------------------------------------
-- Stored procedures
-- ---------------------------------------------------------------------------

SET TERM ^ ;

-- Empties the books of every committee (a restore reloads them afterwards).
CREATE PROCEDURE DELETEALL
AS
BEGIN
    DELETE FROM TRANSACT;
    DELETE FROM NAMELIST;
    DELETE FROM ORGS;
END^

-- Forgets the reporting trigger levels of every committee.
CREATE PROCEDURE CLEARALLTRIGGERS
AS
BEGIN
    UPDATE ORGS
       SET TRIGGERLEVELPRIMARY = NULL,
           TRIGGERLEVELGENERAL = NULL
     WHERE TRIGGERLEVELPRIMARY IS NOT NULL
        OR TRIGGERLEVELGENERAL IS NOT NULL;
END^

-- Forgets the reporting trigger levels of one committee.
CREATE PROCEDURE CLEARTRIGGERS (FILERID VARCHAR(20))
AS
BEGIN
    UPDATE ORGS
       SET TRIGGERLEVELPRIMARY = NULL,
           TRIGGERLEVELGENERAL = NULL
     WHERE FILERID = :FILERID;
END^

-- Removes a committee with all its names and transactions.
CREATE PROCEDURE DELETEFILERID (FILERID VARCHAR(20))
AS
BEGIN
    DELETE FROM TRANSACT WHERE FILERID = :FILERID;
    DELETE FROM NAMELIST WHERE FILERID = :FILERID;
    DELETE FROM ORGS WHERE FILERID = :FILERID;
END^

-- Removes the names and transactions of a committee; the committee stays.
CREATE PROCEDURE DELETEFROMFILERID (FILERID VARCHAR(20))
AS
BEGIN
    DELETE FROM TRANSACT WHERE FILERID = :FILERID;
    DELETE FROM NAMELIST WHERE FILERID = :FILERID;
END^

-- Removes the transactions of a committee; its names stay.
CREATE PROCEDURE DELETETRANSFROMFILERID (FILERID VARCHAR(20))
AS
BEGIN
    DELETE FROM TRANSACT WHERE FILERID = :FILERID;
END^

SET TERM ; ^

-- ---------------------------------------------------------------------------
-- Rows
-- ---------------------------------------------------------------------------

INSERT INTO GLOBALCONTROL (DATABASEREVISION) VALUES (1);

INSERT INTO ACCTTYPE VALUES (1, 'Bank');
INSERT INTO ACCTTYPE VALUES (2, 'Equity');
INSERT INTO ACCTTYPE VALUES (3, 'Liability');
INSERT INTO ACCTTYPE VALUES (4, 'Income');
INSERT INTO ACCTTYPE VALUES (5, 'Expense');
INSERT INTO ACCTTYPE VALUES (6, 'Accounts Payable');
INSERT INTO ACCTTYPE VALUES (7, 'Accounts Receivable');

-- Chart of accounts. Money moves from DEBITACCOUNTID to CREDITACCOUNTID, and
-- balances are credits minus debits for types 1 and 5, debits minus credits
-- for the others. The types are chosen so that an account shows a positive
-- balance in normal use: money held or lent out (bank, loans made, the
-- qualifying fund) and money spent are types 1 and 5; money received and
-- money owed are types 3, 4 and 6. Loans made by the committee are
-- therefore type 1: as a receivable (type 7) their balance would show
-- negative.
INSERT INTO ACCOUNTS VALUES (1, 'Debt Transfer Offset', 5, 'N');
INSERT INTO ACCOUNTS VALUES (100, 'Bank Account', 1, 'Y');
INSERT INTO ACCOUNTS VALUES (200, 'Contributions of $25 or Less', 4, 'N');
INSERT INTO ACCOUNTS VALUES (210, 'Contributions from Individuals', 4, 'N');
INSERT INTO ACCOUNTS VALUES (220, 'Contributions from Political Committees', 4, 'N');
INSERT INTO ACCOUNTS VALUES (230, 'Dividends and Interest', 4, 'N');
INSERT INTO ACCOUNTS VALUES (240, 'Other Receipts', 4, 'N');
INSERT INTO ACCOUNTS VALUES (250, 'Participating Candidate Funding', 4, 'N');
INSERT INTO ACCOUNTS VALUES (300, 'Loans from the Candidate', 3, 'Y');
INSERT INTO ACCOUNTS VALUES (310, 'Loans from Others', 3, 'Y');
INSERT INTO ACCOUNTS VALUES (320, 'Loans Made by the Committee', 1, 'Y');
INSERT INTO ACCOUNTS VALUES (400, 'Bills Payable', 6, 'Y');
INSERT INTO ACCOUNTS VALUES (410, 'Independent Expenditures', 5, 'N');
INSERT INTO ACCOUNTS VALUES (420, 'Loan Interest', 5, 'N');
INSERT INTO ACCOUNTS VALUES (440, 'Other Disbursements', 5, 'N');
INSERT INTO ACCOUNTS VALUES (500, 'In-Kind Contributions Received', 4, 'N');
INSERT INTO ACCOUNTS VALUES (510, 'In-Kind Contributions Used', 5, 'N');
INSERT INTO ACCOUNTS VALUES (600, 'Transfers to Other Committees', 5, 'N');
INSERT INTO ACCOUNTS VALUES (610, 'Transfers from Other Committees', 4, 'N');
INSERT INTO ACCOUNTS VALUES (620, 'Surplus from Previous Campaign', 4, 'N');
INSERT INTO ACCOUNTS VALUES (630, 'Debts Transferred from Previous Committee', 3, 'Y');
INSERT INTO ACCOUNTS VALUES (700, 'Operating Expenses', 5, 'N');
INSERT INTO ACCOUNTS VALUES (710, 'Rebates and Offsets to Operating Expenses', 4, 'N');
INSERT INTO ACCOUNTS VALUES (800, '$5 Qualifying Contributions', 4, 'N');
INSERT INTO ACCOUNTS VALUES (810, 'Reserved', 4, 'N');
INSERT INTO ACCOUNTS VALUES (820, 'Qualifying Contribution Fund', 1, 'Y');

INSERT INTO NAMETYPE VALUES (1, 'Individual Contributor');
INSERT INTO NAMETYPE VALUES (2, 'Committee Contributor');
INSERT INTO NAMETYPE VALUES (3, 'Bank');
INSERT INTO NAMETYPE VALUES (4, 'Vendor');
INSERT INTO NAMETYPE VALUES (5, 'Candidate');
INSERT INTO NAMETYPE VALUES (6, 'Other');
INSERT INTO NAMETYPE VALUES (7, 'Qualifying Contributor');
INSERT INTO NAMETYPE VALUES (8, 'Qualifying Solicitor');

-- 1, 9 and 11 are the candidate committees (11 until its candidate files);
-- 12 marks a committee whose type was never recorded and is not offered.
INSERT INTO COMTYPE VALUES (1, 'Candidate Committee');
INSERT INTO COMTYPE VALUES (2, 'Political Committee Supporting or Opposing a Candidate');
INSERT INTO COMTYPE VALUES (3, 'Ballot Measure Committee');
INSERT INTO COMTYPE VALUES (4, 'Political Action Committee');
INSERT INTO COMTYPE VALUES (5, 'Political Party');
INSERT INTO COMTYPE VALUES (6, 'Political Organization');
INSERT INTO COMTYPE VALUES (7, 'Recall Committee');
INSERT INTO COMTYPE VALUES (8, 'Segregated Fund of a Corporation, Union or Association');
INSERT INTO COMTYPE VALUES (9, 'Candidate Committee in a Recall Election');
INSERT INTO COMTYPE VALUES (10, 'Out-of-State Political Committee');
INSERT INTO COMTYPE VALUES (11, 'Exploratory Committee');
INSERT INTO COMTYPE VALUES (12, 'Unknown');
INSERT INTO COMTYPE VALUES (13, 'Standing Committee');
INSERT INTO COMTYPE VALUES (14, 'Independent Expenditure Filer');

INSERT INTO STATES VALUES ('AK', 'Alaska');
INSERT INTO STATES VALUES ('AL', 'Alabama');
INSERT INTO STATES VALUES ('AR', 'Arkansas');
INSERT INTO STATES VALUES ('AZ', 'Arizona');
INSERT INTO STATES VALUES ('CA', 'California');
INSERT INTO STATES VALUES ('CO', 'Colorado');
INSERT INTO STATES VALUES ('CT', 'Connecticut');
INSERT INTO STATES VALUES ('DC', 'District of Columbia');
INSERT INTO STATES VALUES ('DE', 'Delaware');
INSERT INTO STATES VALUES ('FL', 'Florida');
INSERT INTO STATES VALUES ('GA', 'Georgia');
INSERT INTO STATES VALUES ('HI', 'Hawaii');
INSERT INTO STATES VALUES ('IA', 'Iowa');
INSERT INTO STATES VALUES ('ID', 'Idaho');
INSERT INTO STATES VALUES ('IL', 'Illinois');
INSERT INTO STATES VALUES ('IN', 'Indiana');
INSERT INTO STATES VALUES ('KS', 'Kansas');
INSERT INTO STATES VALUES ('KV', 'Kavala');
INSERT INTO STATES VALUES ('KY', 'Kentucky');
INSERT INTO STATES VALUES ('LA', 'Louisiana');
INSERT INTO STATES VALUES ('MA', 'Massachusetts');
INSERT INTO STATES VALUES ('MD', 'Maryland');
INSERT INTO STATES VALUES ('ME', 'Maine');
INSERT INTO STATES VALUES ('MI', 'Michigan');
INSERT INTO STATES VALUES ('MN', 'Minnesota');
INSERT INTO STATES VALUES ('MO', 'Missouri');
INSERT INTO STATES VALUES ('MS', 'Mississippi');
INSERT INTO STATES VALUES ('MT', 'Montana');
INSERT INTO STATES VALUES ('NC', 'North Carolina');
INSERT INTO STATES VALUES ('ND', 'North Dakota');
INSERT INTO STATES VALUES ('NE', 'Nebraska');
INSERT INTO STATES VALUES ('NH', 'New Hampshire');
INSERT INTO STATES VALUES ('NJ', 'New Jersey');
INSERT INTO STATES VALUES ('NM', 'New Mexico');
INSERT INTO STATES VALUES ('NV', 'Nevada');
INSERT INTO STATES VALUES ('NY', 'New York');
INSERT INTO STATES VALUES ('OH', 'Ohio');
INSERT INTO STATES VALUES ('OK', 'Oklahoma');
INSERT INTO STATES VALUES ('OR', 'Oregon');
INSERT INTO STATES VALUES ('PA', 'Pennsylvania');
INSERT INTO STATES VALUES ('RI', 'Rhode Island');
INSERT INTO STATES VALUES ('SC', 'South Carolina');
INSERT INTO STATES VALUES ('SD', 'South Dakota');
INSERT INTO STATES VALUES ('TN', 'Tennessee');
INSERT INTO STATES VALUES ('TX', 'Texas');
INSERT INTO STATES VALUES ('UT', 'Utah');
INSERT INTO STATES VALUES ('VA', 'Virginia');
INSERT INTO STATES VALUES ('VT', 'Vermont');
INSERT INTO STATES VALUES ('WA', 'Washington');
INSERT INTO STATES VALUES ('WI', 'Wisconsin');
INSERT INTO STATES VALUES ('WV', 'West Virginia');
INSERT INTO STATES VALUES ('WY', 'Wyoming');

-- Counties of Kavala; the capital, Port Kavala, lies in Kavala County (11).
INSERT INTO COUNTIES VALUES (1, 'KV', 'Aldera');
INSERT INTO COUNTIES VALUES (2, 'KV', 'Brennick');
INSERT INTO COUNTIES VALUES (3, 'KV', 'Calloway');
INSERT INTO COUNTIES VALUES (4, 'KV', 'Dunmore');
INSERT INTO COUNTIES VALUES (5, 'KV', 'Eastvale');
INSERT INTO COUNTIES VALUES (6, 'KV', 'Fenwick');
INSERT INTO COUNTIES VALUES (7, 'KV', 'Granton');
INSERT INTO COUNTIES VALUES (8, 'KV', 'Harlow');
INSERT INTO COUNTIES VALUES (9, 'KV', 'Iverly');
INSERT INTO COUNTIES VALUES (10, 'KV', 'Juniper');
INSERT INTO COUNTIES VALUES (11, 'KV', 'Kavala');
INSERT INTO COUNTIES VALUES (12, 'KV', 'Linden');

-- Office 1 takes any office that has no code of its own.
INSERT INTO OFFCODE VALUES (2008, 1, 'Other Office', 2, 0, 0, 0, 0);

-- Local offices, one code per county: the county id added to 1100 for the
-- supervisor, 1200 the sheriff, 1300 the county attorney and 1400 the
-- precinct officer (a party office without a fixed term).
INSERT INTO OFFCODE
    SELECT 2008, 1100 + COUNTYID, 'Supervisor - ' || COUNTYNAME, 4, 1, 1, 0, COUNTYID
      FROM COUNTIES WHERE STATE = 'KV';
INSERT INTO OFFCODE
    SELECT 2008, 1200 + COUNTYID, 'Sheriff - ' || COUNTYNAME, 4, 0, 1, 0, COUNTYID
      FROM COUNTIES WHERE STATE = 'KV';
INSERT INTO OFFCODE
    SELECT 2008, 1300 + COUNTYID, 'County Attorney - ' || COUNTYNAME, 4, 0, 1, 0, COUNTYID
      FROM COUNTIES WHERE STATE = 'KV';
INSERT INTO OFFCODE
    SELECT 2008, 1400 + COUNTYID, 'Precinct Officer - ' || COUNTYNAME, 0, 1, 1, 0, COUNTYID
      FROM COUNTIES WHERE STATE = 'KV';

-- Statewide offices. The Lieutenant Governor was abolished: its code stays
-- for old records and is no longer offered.
INSERT INTO OFFCODE VALUES (2008, 2001, 'Governor', 4, 0, 1, 1, 11);
INSERT INTO OFFCODE VALUES (2008, 2002, 'Secretary of State', 4, 0, 1, 2, 11);
INSERT INTO OFFCODE VALUES (2008, 2003, 'Attorney General', 4, 0, 1, 3, 11);
INSERT INTO OFFCODE VALUES (2008, 2004, 'State Treasurer', 4, 0, 1, 4, 11);
INSERT INTO OFFCODE VALUES (2008, 2005, 'Supt. of Public Instruction', 4, 0, 1, 5, 11);
INSERT INTO OFFCODE VALUES (2008, 2006, 'Corporation Commissioner', 4, 0, 1, 6, 11);
INSERT INTO OFFCODE VALUES (2008, 2007, 'State Mine Inspector', 4, 0, 1, 7, 11);
INSERT INTO OFFCODE VALUES (2008, 2099, 'Lieutenant Governor', NULL, 0, 1, 0, 0);

-- Legislative offices.
INSERT INTO OFFCODE VALUES (2008, 3001, 'State Senator', 4, 1, 1, 8, 11);
INSERT INTO OFFCODE VALUES (2008, 3002, 'State Representative', 2, 1, 1, 9, 11);

-- School and college boards of the capital county.
INSERT INTO OFFCODE VALUES (2008, 4101, 'School Board Member', 4, 0, 0, 0, 11);
INSERT INTO OFFCODE VALUES (2008, 4201, 'Community College Board', 6, 1, 0, 0, 11);

-- Contribution limits of the cycles before 2012 (whole dollars).
INSERT INTO LIMITS VALUES (2008, 1, 'Individual''s contribution to a candidate', '01/22/2007', 390, 808, 'K.R.S. 16-905(A)(1)&(A)(2)&(B)(1)', 390, 0, 0);
INSERT INTO LIMITS VALUES (2008, 2, 'Political Committee''s contribution to a candidate', '01/22/2007', 390, 808, 'K.R.S. 16-905(A)(3)&(A)(4)&(B)(2)', 390, 0, 0);
INSERT INTO LIMITS VALUES (2008, 3, 'Committee certified by the Secretary of State to give at the upper limit', '01/22/2007', 1970, 4040, 'K.R.S. 16-905(G)&(A)(5)&(B)(3)', 1580, 0, 0);
INSERT INTO LIMITS VALUES (2008, 4, 'Combined total from all Political Committees other than political parties', '01/22/2007', 10090, 80650, 'K.R.S. 16-905(C)', 13010, 0, 0);
INSERT INTO LIMITS VALUES (2008, 5, 'Nominee''s total from political party and all political organizations combined', '01/22/2007', 10090, 80650, 'K.R.S. 16-905(D)', 8070, 0, 0);
INSERT INTO LIMITS VALUES (2008, 7, 'Total contributed by an individual to candidates and committees who give to c', '01/22/2007', 5660, 5660, 'K.R.S. 16-905(E)', 5660, 0, 0);

INSERT INTO LIMITS VALUES (2010, 1, 'Individual''s contribution to a candidate', '01/26/2009', 410, 840, 'K.R.S. 16-905(A)(1)&(A)(2)&(B)(1)', 410, 0, 0);
INSERT INTO LIMITS VALUES (2010, 2, 'Political Committee''s contribution to a candidate', '01/26/2009', 410, 840, 'K.R.S. 16-905(A)(3)&(A)(4)&(B)(2)', 410, 0, 0);
INSERT INTO LIMITS VALUES (2010, 3, 'Committee certified by the Secretary of State to give at the upper limit', '01/26/2009', 2090, 4200, 'K.R.S. 16-905(G)&(A)(5)&(B)(3)', 1680, 0, 0);
INSERT INTO LIMITS VALUES (2010, 4, 'Combined total from all Political Committees other than political parties', '01/26/2009', 10490, 83840, 'K.R.S. 16-905(C)', 13530, 0, 0);
INSERT INTO LIMITS VALUES (2010, 5, 'Nominee''s total from political party and all political organizations combined', '01/26/2009', 10490, 83840, 'K.R.S. 16-905(D)', 8390, 0, 0);
INSERT INTO LIMITS VALUES (2010, 7, 'Total contributed by an individual to candidates and committees who give to c', '01/26/2009', 5880, 5880, 'K.R.S. 16-905(E)', 5880, 0, 0);
