-- The stored settings in their current layout. (Shared by the creation script and the 4.0 upgrade.)
CREATE TABLE Settings (
  SettingID int IDENTITY(1,1) NOT NULL,
  SettingsGroupID int NULL,
  ScopeID int NULL,
  Name varchar(50) NOT NULL,
  Value nvarchar(max) NULL,
  LastSavedTime datetime NULL CONSTRAINT DF_Settings_LastSavedTime DEFAULT (getdate()),
  CONSTRAINT PK_Settings PRIMARY KEY CLUSTERED (SettingID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE UNIQUE NONCLUSTERED INDEX INDEX_GROUP_NAME_SCOPE ON Settings (SettingsGroupID, Name, ScopeID)
GO
