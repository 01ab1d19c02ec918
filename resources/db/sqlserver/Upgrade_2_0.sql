-- 2.0 to 2.1: assignments keep the ids of computer, client and user and their names beside them.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

EXEC sp_rename 'MxAssignments.Computername', 'ComputerID', 'COLUMN'
EXEC sp_rename 'MxAssignments.ClientName', 'ClientID', 'COLUMN'
EXEC sp_rename 'MxAssignments.UserName', 'UserID', 'COLUMN'
GO

ALTER TABLE MxAssignments ALTER COLUMN ComputerID varchar(256) NULL
ALTER TABLE MxAssignments ALTER COLUMN ClientID varchar(256) NULL
ALTER TABLE MxAssignments ALTER COLUMN UserID varchar(256) NULL
ALTER TABLE MxAssignments ADD ComputerName nvarchar(50) NULL, ClientName nvarchar(50) NULL,
  UserName nvarchar(50) NULL, LocationName nvarchar(50) NULL, GroupID varchar(256) NULL, GroupName nvarchar(50) NULL
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '2.1' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '2.1')
COMMIT TRANSACTION
GO
