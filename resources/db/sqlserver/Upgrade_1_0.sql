-- 1.0 to 1.2: the settings tables of the earlier layout and the marks of deleted images.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

CREATE TABLE Settings (
  SettingID int IDENTITY(1,1) NOT NULL,
  ModuleScopeID int NOT NULL,
  SectionID int NOT NULL,
  Name varchar(50) NOT NULL,
  Value varchar(300) NULL,
  CONSTRAINT PK_Settings PRIMARY KEY CLUSTERED (SettingID)
)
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
CREATE TABLE SettingsModules (
  ModuleID int IDENTITY(1,1) NOT NULL,
  ModuleName varchar(25) NOT NULL,
  ModuleType int NULL,
  CONSTRAINT PK_SettingsModules PRIMARY KEY CLUSTERED (ModuleID)
)
CREATE TABLE SettingsModulesScopes (
  ModuleScopeID int IDENTITY(1,1) NOT NULL,
  ModuleID int NULL,
  ScopeID int NULL,
  CONSTRAINT PK_SettingsModulesScopes PRIMARY KEY CLUSTERED (ModuleScopeID)
)
CREATE TABLE SettingsScopes (
  ScopeID int IDENTITY(1,1) NOT NULL,
  ComputerName varchar(25) NULL,
  UserName varchar(25) NULL,
  LocationName varchar(25) NULL,
  ClientName varchar(25) NULL,
  CONSTRAINT PK_SettingsScopes PRIMARY KEY CLUSTERED (ScopeID)
)
CREATE TABLE SettingsSections (
  SectionID int IDENTITY(1,1) NOT NULL,
  SectionName varchar(35) NOT NULL,
  CONSTRAINT PK_SettingsSections PRIMARY KEY CLUSTERED (SectionID)
)
ALTER TABLE ImageInfo ADD ImageDeleted bit NULL
ALTER TABLE ImageInfo ADD DeletedTime datetime NULL
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '1.2' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '1.2')
COMMIT TRANSACTION
GO
