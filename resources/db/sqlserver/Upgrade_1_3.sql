-- 1.3 to 2.0: locations are named by their id.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

EXEC sp_rename 'MxAssignments.LocationName', 'LocationID', 'COLUMN'
EXEC sp_rename 'MxDeviceConnections.LocationName', 'LocationID', 'COLUMN'
EXEC sp_rename 'SettingsScopes.LocationName', 'LocationID', 'COLUMN'
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '2.0' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '2.0')
COMMIT TRANSACTION
GO
