-- The archive's schema on SQL Server, version 6.0. Patients and images are keyed by text ids
-- within their clinic; new numbers come from the counters of the clinic and patient rows.
-- There are no foreign keys: the programs delete dependent rows themselves.
SET ANSI_NULLS ON
SET QUOTED_IDENTIFIER ON
SET ANSI_PADDING ON
GO

CREATE TABLE Clinics (
  ClinicID int NOT NULL,
  ClinicName varchar(200) NULL,
  Description varchar(80) NULL,
  Street varchar(80) NULL,
  Zip varchar(40) NULL,
  City varchar(40) NULL,
  Country varchar(20) NULL,
  Telephone varchar(30) NULL,
  Fax varchar(30) NULL,
  Email varchar(30) NULL,
  ExtData varbinary(max) NULL,
  TransportLog varchar(max) NULL,
  PatientCounter int NULL,
  LocalDbPath varchar(512) NULL,
  LocalFDbPath varchar(512) NULL,
  LocalIDbPath varchar(512) NULL,
  ClinicLocID int NULL,
  ClinicLocList varchar(200) NULL,
  CONSTRAINT PK_Clinics PRIMARY KEY CLUSTERED (ClinicID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE TABLE Patients (
  ClinicID int NOT NULL,
  PatientID varchar(32) NOT NULL,
  SrcPatientID varchar(32) NULL,
  SsnNumber varchar(30) NULL,
  FirstName varchar(40) NULL,
  LastName varchar(40) NULL,
  Street varchar(40) NULL,
  Zip varchar(16) NULL,
  City varchar(40) NULL,
  Country varchar(40) NULL,
  Telephone varchar(40) NULL,
  Fax varchar(40) NULL,
  Email varchar(40) NULL,
  DateOfBirth datetime NULL,
  Gender varchar(2) NULL,
  Notes varchar(max) NULL,
  Diagnose varchar(max) NULL,
  OrderNumber varchar(200) NULL,
  ExtData varbinary(max) NULL,
  ExtraFields varbinary(max) NULL,
  CreatedTime datetime NULL,
  ChangedTime datetime NULL,
  ImageCounter int NULL,
  NameSortField varchar(200) NULL,
  StatusIndex int NULL,
  StatusMask varchar(200) NULL,
  SavedTime datetime NULL CONSTRAINT DF_Patients_SavedTime DEFAULT (getdate()),
  CONSTRAINT PK_Patients PRIMARY KEY CLUSTERED (ClinicID, PatientID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE TABLE ImageInfo (
  ClinicID int NOT NULL,
  PatientID varchar(32) NOT NULL,
  ImageID varchar(32) NOT NULL,
  ToothCodes varchar(80) NULL,
  Notes varchar(max) NULL,
  Diagnose varchar(max) NULL,
  Doctor varchar(200) NULL,
  ExtData varbinary(max) NULL,
  CreatedTime datetime NULL,
  ChangedTime datetime NULL,
  Flags int NULL,
  PocketIndex int NULL,
  StatusIndex int NULL,
  ImageGuid varchar(38) NULL,
  ImageProps varbinary(max) NULL,
  ImageDeleted bit NULL,
  DeletedTime datetime NULL,
  SavedTime datetime NULL CONSTRAINT DF_ImageInfo_SavedTime DEFAULT (getdate()),
  CONSTRAINT PK_Images PRIMARY KEY CLUSTERED (ClinicID, PatientID, ImageID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

-- The image data: several bitmaps (image, previews) per image.
CREATE TABLE ImageBitmaps (
  ClinicID int NOT NULL,
  PatientID varchar(32) NOT NULL,
  ImageID varchar(32) NOT NULL,
  ImageIndex int NOT NULL,
  CreatedDate datetime NULL,
  ExtData varbinary(max) NULL,
  Bitmap varbinary(max) NULL,
  BitmapType int NULL,
  BitmapFormat int NULL,
  ImageGuid varchar(38) NULL,
  CONSTRAINT PK_ImageBitmaps PRIMARY KEY CLUSTERED (ClinicID, PatientID, ImageID, ImageIndex)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE TABLE Workstations (
  WorkstationID int IDENTITY(1,1) NOT NULL,
  WorkstationName varchar(40) NOT NULL,
  Description varchar(80) NULL,
  CONSTRAINT PK_Workstations PRIMARY KEY CLUSTERED (WorkstationID)
) ON [PRIMARY]
GO

CREATE TABLE WorkstationPatients (
  WorkstationID int NOT NULL,
  [TimeStamp] datetime NOT NULL,
  CurDentistID int NULL,
  CurPatientID varchar(30) NULL,
  CurPatientDesc varchar(200) NULL,
  CONSTRAINT PK_WorkstationPatients PRIMARY KEY CLUSTERED (WorkstationID, [TimeStamp])
) ON [PRIMARY]
GO

CREATE TABLE PrintProfList (
  ProfileID int IDENTITY(1,1) NOT NULL,
  ProfileName varchar(80) NULL,
  PrinterDescription varchar(128) NULL,
  Orientation int NULL
) ON [PRIMARY]
GO

-- A slot's rectangle is kept as the fractions of the page the profile records hold.
CREATE TABLE PrintProfData (
  ProfileID int NOT NULL,
  SlotID int IDENTITY(1,1) NOT NULL,
  Flags int NULL,
  SlotIndex int NULL,
  Caption varchar(200) NULL,
  Parameter1 varchar(200) NULL,
  Parameter2 varchar(200) NULL,
  RectLeft float NULL,
  RectTop float NULL,
  RectRight float NULL,
  RectBottom float NULL,
  SlotType int NULL
) ON [PRIMARY]
GO

-- @@include SettingsTable.sql

CREATE TABLE SettingsGroups (
  SettingsGroupID int NOT NULL,
  DefaultScope int NOT NULL,
  CONSTRAINT PK_SettingsGroups PRIMARY KEY CLUSTERED (SettingsGroupID)
) ON [PRIMARY]
GO

CREATE TABLE SettingsScopes (
  ScopeID int IDENTITY(1,1) NOT NULL,
  ComputerName varchar(25) NULL,
  UserName varchar(25) NULL,
  LocationID varchar(25) NULL,
  ClientName varchar(25) NULL,
  CONSTRAINT PK_SettingsScopes PRIMARY KEY CLUSTERED (ScopeID)
) ON [PRIMARY]
GO

-- @@include LogTables.sql

CREATE TABLE MxAssignments (
  AssignmentID int IDENTITY(1,1) NOT NULL,
  ButtonSetID int NOT NULL,
  LocationID varchar(25) NULL,
  ComputerID varchar(256) NULL,
  ClientID varchar(256) NULL,
  UserID varchar(256) NULL,
  ComputerName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
  ClientName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
  UserName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
  LocationName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
  GroupID varchar(256) NULL,
  GroupName nvarchar(50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
  UseWorkgroupID bit NULL,
  CONSTRAINT PK_MxAssigments PRIMARY KEY CLUSTERED (AssignmentID)
) ON [PRIMARY]
GO

CREATE TABLE MxButtonSetItems (
  ButtonSetID int NOT NULL,
  ButtonIndex int NOT NULL,
  CombinationID int NOT NULL,
  CONSTRAINT PK_MxButtonSetItems_1 PRIMARY KEY CLUSTERED (ButtonSetID, ButtonIndex)
) ON [PRIMARY]
GO

CREATE TABLE MxButtonSets (
  ButtonSetID int IDENTITY(1,1) NOT NULL,
  Description varchar(50) NULL
) ON [PRIMARY]
GO

CREATE TABLE MxCombinationConnections (
  CombinationID int NOT NULL,
  Modality varchar(15) NOT NULL,
  ConnectionID int NOT NULL,
  CONSTRAINT PK_MxCombinationConnections PRIMARY KEY CLUSTERED (CombinationID, Modality)
) ON [PRIMARY]
GO

CREATE TABLE MxCombinations (
  CombinationID int IDENTITY(1,1) NOT NULL,
  ModuleName varchar(35) NULL,
  Settings varchar(max) NULL,
  CONSTRAINT PK_MxCombinations PRIMARY KEY CLUSTERED (CombinationID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE TABLE MxDeviceConnections (
  ConnectionID int IDENTITY(1,1) NOT NULL,
  ModuleName varchar(35) NOT NULL,
  DeviceID varchar(35) NOT NULL,
  Description varchar(50) NULL,
  LocationID varchar(50) NULL,
  Settings varchar(max) NULL,
  CONSTRAINT PK_DeviceConnections PRIMARY KEY CLUSTERED (ConnectionID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE UNIQUE NONCLUSTERED INDEX IX_NC_ASSIGNMENTS ON MxAssignments
  (LocationID DESC, ComputerID DESC, ClientID DESC, UserID DESC, GroupID DESC)
CREATE UNIQUE NONCLUSTERED INDEX Index_LocComClntUsr ON SettingsScopes (LocationID, ComputerName, ClientName, UserName)
CREATE UNIQUE NONCLUSTERED INDEX IX_NC_WORKSTATIONNAME ON Workstations (WorkstationName)
GO

-- @@include SettingsLogic.sql
-- @@include LogLogic.sql
-- @@include Counters.sql
GRANT EXECUTE ON GetNextImageId TO public
GRANT EXECUTE ON GetNextPatientId TO public
GO

INSERT INTO Settings (Name, Value) VALUES ('CurrentVersion', '6.0')
GO
