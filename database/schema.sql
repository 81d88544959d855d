-- The schema of blood.mdb, applied to a new file in one transaction.
--
-- Dates are stored as written by the meter download: `Date` is the text
-- "mm/dd/yyyy" and `Time` the text "h:mm AM". The computed columns give the
-- same values in forms that sort and compare: Date1 as 'yyyy-mm-dd' (declared
-- DATE, so record sets read it as a date), Time1 as minutes after midnight,
-- Systolic1 and Diastolic1 as plain decimal text ("098" gives "98").

CREATE TABLE bloodpresure (
  `Number`   INTEGER,
  `Date`     TEXT,
  `Time`     TEXT,
  Systolic   TEXT,
  Diastolic  TEXT,
  Pulse      INTEGER,
  Remark     TEXT,
  FirstName  TEXT,
  LastName   TEXT,
  Date1 DATE GENERATED ALWAYS AS (
    CASE WHEN `Date` GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]'
      THEN substr(`Date`, 7, 4) || '-' || substr(`Date`, 1, 2) || '-' || substr(`Date`, 4, 2)
    END) VIRTUAL,
  Time1 INTEGER GENERATED ALWAYS AS (
    CASE WHEN instr(`Time`, ':') > 1 THEN
      (CASE
         WHEN upper(trim(`Time`)) GLOB '*PM' THEN CAST(substr(`Time`, 1, instr(`Time`, ':') - 1) AS INTEGER) % 12 + 12
         WHEN upper(trim(`Time`)) GLOB '*AM' THEN CAST(substr(`Time`, 1, instr(`Time`, ':') - 1) AS INTEGER) % 12
         ELSE CAST(substr(`Time`, 1, instr(`Time`, ':') - 1) AS INTEGER)
       END) * 60 + CAST(substr(`Time`, instr(`Time`, ':') + 1, 2) AS INTEGER)
    END) VIRTUAL,
  Systolic1 TEXT GENERATED ALWAYS AS (
    CASE WHEN trim(Systolic) GLOB '[0-9]*' AND NOT trim(Systolic) GLOB '*[^0-9]*'
      THEN CAST(CAST(trim(Systolic) AS INTEGER) AS TEXT)
      ELSE trim(Systolic)
    END) VIRTUAL,
  Diastolic1 TEXT GENERATED ALWAYS AS (
    CASE WHEN trim(Diastolic) GLOB '[0-9]*' AND NOT trim(Diastolic) GLOB '*[^0-9]*'
      THEN CAST(CAST(trim(Diastolic) AS INTEGER) AS TEXT)
      ELSE trim(Diastolic)
    END) VIRTUAL
);

-- A zone's readings list (newest Number first) and its statistics grid
-- (newest date first) come straight from these, first rows first, and a
-- zone's rows are counted from them. Readings of one date and time follow
-- their rowid in bloodpresure_zone_date, the order the grid gives them, so
-- the grid is read either way without sorting. The statistics grid over
-- every zone, bound once at start, reads the last one. An older file gets
-- whichever of these indexes it lacks, or holds in another form, when it is
-- opened.
CREATE INDEX bloodpresure_zone_number ON bloodpresure (Remark, `Number`);
CREATE INDEX bloodpresure_zone_date ON bloodpresure (Remark, Date1, `Time`);
CREATE INDEX bloodpresure_date ON bloodpresure (Date1, `Time`);
-- The statistics' result lists: a zone's readings with one systolic (or
-- diastolic) value, highest Number first, without reading the whole zone;
-- between two days, only the readings of that value within them.
CREATE INDEX bloodpresure_zone_systolic ON bloodpresure (Remark, Systolic1, `Number`);
CREATE INDEX bloodpresure_zone_diastolic ON bloodpresure (Remark, Diastolic1, `Number`);
CREATE INDEX bloodpresure_zone_systolic_day ON bloodpresure (Remark, Systolic1, Date1);
CREATE INDEX bloodpresure_zone_diastolic_day ON bloodpresure (Remark, Diastolic1, Date1);

-- The readings of the last download; the zone as "01", "02" or "03". The
-- column order is read by position.
CREATE TABLE savedata (
  `Number`   INTEGER,
  `Date`     TEXT,
  `Time`     TEXT,
  Systolic   TEXT,
  Diastolic  TEXT,
  Pulse      INTEGER,
  Remark     TEXT
);

-- The meter settings: one row.
CREATE TABLE usernumber (
  UserNumber INTEGER,
  MemType    INTEGER,
  pidx1      INTEGER,
  pidx2      INTEGER,
  pidx3      INTEGER,
  `full`     INTEGER,
  total      INTEGER
);

-- The zone users, one row per zone (PatientID = zone).
CREATE TABLE Pateintdata (
  PatientID  INTEGER,
  FirstName  TEXT,
  LastName   TEXT
);

-- The stored query new readings are inserted through. `_rowid` names the
-- reading so that a record set over the view can update and delete it.
CREATE VIEW bloodpresure1 AS
  SELECT rowid AS _rowid, `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName,
         Date1, Time1, Systolic1, Diastolic1
  FROM bloodpresure;

CREATE TRIGGER bloodpresure1_insert INSTEAD OF INSERT ON bloodpresure1
BEGIN
  INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName)
  VALUES (NEW.`Number`, NEW.`Date`, NEW.`Time`, NEW.Systolic, NEW.Diastolic, NEW.Pulse, NEW.Remark, NEW.FirstName,
          NEW.LastName);
END;

CREATE TRIGGER bloodpresure1_update INSTEAD OF UPDATE ON bloodpresure1
BEGIN
  UPDATE bloodpresure
     SET `Number` = NEW.`Number`, `Date` = NEW.`Date`, `Time` = NEW.`Time`, Systolic = NEW.Systolic,
         Diastolic = NEW.Diastolic, Pulse = NEW.Pulse, Remark = NEW.Remark, FirstName = NEW.FirstName,
         LastName = NEW.LastName
   WHERE rowid = OLD._rowid;
END;

CREATE TRIGGER bloodpresure1_delete INSTEAD OF DELETE ON bloodpresure1
BEGIN
  DELETE FROM bloodpresure WHERE rowid = OLD._rowid;
END;

-- The settings a new database starts with: a three-zone meter of memory
-- type 7, 80 readings per zone, nothing downloaded yet.
INSERT INTO usernumber (UserNumber, MemType, pidx1, pidx2, pidx3, `full`, total) VALUES (3, 7, 0, 0, 0, 0, 80);

PRAGMA user_version = 1;
