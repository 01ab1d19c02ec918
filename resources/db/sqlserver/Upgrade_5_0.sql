-- 5.0 to 5.1: assignments to workgroups; names compared without regard to case.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

DROP INDEX IX_NC_ASSIGNMENTS ON MxAssignments
ALTER TABLE MxAssignments ADD UseWorkgroupID bit NULL
GO

ALTER TABLE MxAssignments ALTER COLUMN LocationName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL
ALTER TABLE MxAssignments ALTER COLUMN ComputerName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL
ALTER TABLE MxAssignments ALTER COLUMN ClientName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL
ALTER TABLE MxAssignments ALTER COLUMN UserName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL
ALTER TABLE MxAssignments ALTER COLUMN GroupName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL
CREATE UNIQUE NONCLUSTERED INDEX IX_NC_ASSIGNMENTS ON MxAssignments
  (LocationID DESC, ComputerID DESC, ClientID DESC, UserID DESC, GroupID DESC)
GO

IF EXISTS (SELECT 1 FROM Settings WHERE SettingsGroupID IS NULL AND ScopeID IS NULL AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '5.1' WHERE SettingsGroupID IS NULL AND ScopeID IS NULL AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (Name, Value) VALUES ('CurrentVersion', '5.1')
COMMIT TRANSACTION
GO
