-- 5.1 to 6.0: the action log with its dictionary; the rows of the old log move over.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

-- @@include LogTables.sql

-- @@include LogLogic.sql

DECLARE @FunctionID int, @ClinicID int, @PatientID varchar(32), @ImageID varchar(32), @Source int,
        @Version varchar(20), @ComputerName varchar(16), @UserName varchar(64), @ClientName varchar(16),
        @LinkUser varchar(64), @Message nvarchar(max), @Parameters nvarchar(max), @TimeStamp datetime
DECLARE OldLogRows CURSOR LOCAL FAST_FORWARD FOR
  SELECT FunctionID, ClinicID, PatientID, ImageID, Source, Version, ComputerName, UserName, ClientName, LinkUser,
         CAST(CAST(Message AS varchar(max)) AS nvarchar(max)), CAST(CAST(Parameters AS varchar(max)) AS nvarchar(max)),
         [TimeStamp]
    FROM LogData ORDER BY LogID
OPEN OldLogRows
FETCH NEXT FROM OldLogRows INTO @FunctionID, @ClinicID, @PatientID, @ImageID, @Source, @Version, @ComputerName,
  @UserName, @ClientName, @LinkUser, @Message, @Parameters, @TimeStamp
WHILE @@FETCH_STATUS = 0
BEGIN
  EXEC InsertLogMessage @FunctionID, @ClinicID, @PatientID, @ImageID, @Source, @Version, NULL, @ComputerName,
    @UserName, @ClientName, @LinkUser, NULL, @Message, @Parameters, NULL, NULL, @TimeStamp
  FETCH NEXT FROM OldLogRows INTO @FunctionID, @ClinicID, @PatientID, @ImageID, @Source, @Version, @ComputerName,
    @UserName, @ClientName, @LinkUser, @Message, @Parameters, @TimeStamp
END
CLOSE OldLogRows
DEALLOCATE OldLogRows
DROP TABLE LogData
GO

IF EXISTS (SELECT 1 FROM Settings WHERE SettingsGroupID IS NULL AND ScopeID IS NULL AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '6.0' WHERE SettingsGroupID IS NULL AND ScopeID IS NULL AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (Name, Value) VALUES ('CurrentVersion', '6.0')
COMMIT TRANSACTION
GO
