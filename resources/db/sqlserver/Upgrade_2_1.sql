-- 2.1 to 2.2: setting values of any length, unique names, the current workstation patients.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

ALTER TABLE Settings ALTER COLUMN Value nvarchar(max) NULL
CREATE UNIQUE NONCLUSTERED INDEX IX_NC_MODULESCOPEID_SECTIONID_NAME ON Settings (ModuleScopeID, SectionID, Name)
CREATE UNIQUE NONCLUSTERED INDEX IX_NC_SECTIONNAME ON SettingsSections (SectionName)
CREATE UNIQUE NONCLUSTERED INDEX IX_NC_WORKSTATIONNAME ON Workstations (WorkstationName)
DROP TABLE WorkstationPatients
GO

CREATE TABLE WorkstationPatients (
  WorkstationID int NOT NULL,
  [TimeStamp] datetime NOT NULL,
  CurDentistID int NULL,
  CurPatientID varchar(30) NULL,
  CurPatientDesc varchar(200) NULL,
  CONSTRAINT PK_WorkstationPatients PRIMARY KEY CLUSTERED (WorkstationID, [TimeStamp])
)
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '2.2' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '2.2')
COMMIT TRANSACTION
GO
