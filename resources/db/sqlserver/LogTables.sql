-- The action log and its dictionary. (Shared by the creation script and the 5.1 upgrade.)
CREATE TABLE LogItems (
  LogItemID int IDENTITY(1,1) NOT NULL,
  ItemType int NOT NULL,
  ItemValue varchar(500) NULL,
  CONSTRAINT PK_LogItems PRIMARY KEY CLUSTERED (LogItemID, ItemType)
) ON [PRIMARY]
GO

CREATE TABLE LogMessages (
  LogID bigint IDENTITY(1,1) NOT NULL,
  FunctionID int NOT NULL,
  ClinicID int NULL,
  PatientID varchar(32) NULL,
  ImageID varchar(32) NULL,
  LogSource int NULL,
  ComputerID int NULL,
  UserID int NULL,
  ClientID int NULL,
  LinkUserID int NULL,
  LocationID int NULL,
  VersionID int NULL,
  Message nvarchar(max) NULL,
  Parameters nvarchar(max) NULL,
  ProcID int NULL,
  ErrorText nvarchar(max) NULL,
  TimeInserted datetime NULL,
  TimeOfMessage datetime NULL,
  LogResult bit NULL,
  CONSTRAINT PK_LogMessages PRIMARY KEY CLUSTERED (LogID)
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE NONCLUSTERED INDEX LogMessages_time ON LogMessages (TimeOfMessage)
GO
