-- 1.1 to 1.2: the settings groups again, with the scope override; the marks of deleted images.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

DROP TABLE SettingsGroupsOverrides
DROP TABLE SettingsGroups
GO

CREATE TABLE SettingsGroups (
  SettingsGroupID int NOT NULL,
  DefaultScope int NOT NULL,
  CONSTRAINT PK_SettingsGroups PRIMARY KEY CLUSTERED (SettingsGroupID)
)
CREATE TABLE SettingsGroupsOverrides (
  SettingsGroupID int NOT NULL,
  ScopeID int NOT NULL,
  ScopeIDOverride int NULL,
  CONSTRAINT PK_SettingsGroupsOverrides PRIMARY KEY CLUSTERED (SettingsGroupID, ScopeID)
)
ALTER TABLE ImageInfo ADD ImageDeleted bit NULL
-- The time of a deletion comes with its mark: a database that passes here reaches the current
-- layout with both.
IF COL_LENGTH('ImageInfo', 'DeletedTime') IS NULL
  ALTER TABLE ImageInfo ADD DeletedTime datetime NULL
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '1.2' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '1.2')
COMMIT TRANSACTION
GO
