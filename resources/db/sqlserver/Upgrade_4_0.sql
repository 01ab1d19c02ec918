-- 4.0 to 5.0: the settings in their current layout with their procedures (values of the earlier layout are not carried over).
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

DROP TABLE Settings
DROP TABLE SettingsGroupsOverrides
DROP TABLE SettingsModules
DROP TABLE SettingsModulesScopes
DROP TABLE SettingsSections
IF COLUMNPROPERTY(OBJECT_ID('LogData'), 'LogID', 'AllowsNull') = 1
  ALTER TABLE LogData ALTER COLUMN LogID bigint NOT NULL
GO

-- @@include SettingsTable.sql

CREATE UNIQUE NONCLUSTERED INDEX Index_LocComClntUsr ON SettingsScopes (LocationID, ComputerName, ClientName, UserName)
GO

-- @@include SettingsLogic.sql

IF EXISTS (SELECT 1 FROM Settings WHERE SettingsGroupID IS NULL AND ScopeID IS NULL AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '5.0' WHERE SettingsGroupID IS NULL AND ScopeID IS NULL AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (Name, Value) VALUES ('CurrentVersion', '5.0')
COMMIT TRANSACTION
GO
