-- 3.0 to 4.0: one assignment per scope, the action log, image ids of 38 characters, saved times.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

CREATE UNIQUE NONCLUSTERED INDEX IX_NC_ASSIGNMENTS ON MxAssignments
  (LocationID DESC, ComputerID DESC, ClientID DESC, UserID DESC)
CREATE TABLE LogData (
  LogID bigint IDENTITY(1,1) NOT NULL,
  FunctionID int NOT NULL,
  ClinicID int NULL,
  PatientID varchar(32) NULL,
  ImageID varchar(32) NULL,
  Source int NOT NULL,
  UserName varchar(64) NULL,
  LinkUser varchar(64) NULL,
  [TimeStamp] datetime NULL,
  Version varchar(20) NULL,
  Message text NULL,
  Parameters text NULL,
  ComputerName varchar(16) NULL,
  ClientName varchar(16) NULL
)
ALTER TABLE ImageInfo ALTER COLUMN ImageGuid varchar(38) NULL
ALTER TABLE ImageBitmaps ALTER COLUMN ImageGuid varchar(38) NULL
ALTER TABLE ImageInfo ADD SavedTime datetime NULL CONSTRAINT DF_ImageInfo_SavedTime DEFAULT (getdate())
ALTER TABLE Patients ADD SavedTime datetime NULL CONSTRAINT DF_Patients_SavedTime DEFAULT (getdate())
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '4.0' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '4.0')
COMMIT TRANSACTION
GO
