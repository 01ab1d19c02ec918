-- 1.2 to 1.3: the X-ray device tables.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

CREATE TABLE MxAssignments (
  AssignmentID int IDENTITY(1,1) NOT NULL,
  ButtonSetID int NOT NULL,
  LocationName varchar(25) NULL,
  Computername varchar(25) NULL,
  ClientName varchar(25) NULL,
  UserName varchar(25) NULL,
  CONSTRAINT PK_MxAssigments PRIMARY KEY CLUSTERED (AssignmentID)
)
CREATE TABLE MxButtonSetItems (
  ButtonSetID int NOT NULL,
  ButtonIndex int NOT NULL,
  CombinationID int NOT NULL,
  CONSTRAINT PK_MxButtonSetItems_1 PRIMARY KEY CLUSTERED (ButtonSetID, ButtonIndex)
)
CREATE TABLE MxButtonSets (
  ButtonSetID int IDENTITY(1,1) NOT NULL,
  Description varchar(50) NULL
)
CREATE TABLE MxCombinationConnections (
  CombinationID int NOT NULL,
  Modality varchar(15) NOT NULL,
  ConnectionID int NOT NULL,
  CONSTRAINT PK_MxCombinationConnections PRIMARY KEY CLUSTERED (CombinationID, Modality)
)
CREATE TABLE MxCombinations (
  CombinationID int IDENTITY(1,1) NOT NULL,
  ModuleName varchar(35) NULL,
  Settings varchar(max) NULL,
  CONSTRAINT PK_MxCombinations PRIMARY KEY CLUSTERED (CombinationID)
)
CREATE TABLE MxDeviceConnections (
  ConnectionID int IDENTITY(1,1) NOT NULL,
  ModuleName varchar(35) NOT NULL,
  DeviceID varchar(35) NOT NULL,
  Description varchar(50) NULL,
  LocationName varchar(50) NULL,
  Settings varchar(max) NULL,
  CONSTRAINT PK_DeviceConnections PRIMARY KEY CLUSTERED (ConnectionID)
)
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '1.3' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '1.3')
COMMIT TRANSACTION
GO
