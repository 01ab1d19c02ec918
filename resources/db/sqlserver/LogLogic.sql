-- The action log: the repeated texts of a row (user, computer, client, location, version, link
-- user: item types 1 to 6) are kept once in LogItems. (Shared by the creation script and the 5.1
-- upgrade.)
CREATE PROCEDURE InsertLogMessage
  @FunctionID int, @ClinicID int, @PatientID varchar(32), @ImageID varchar(32), @LogSource int,
  @Version varchar(20), @LocationName varchar(500), @ComputerName varchar(500), @UserName varchar(500),
  @ClientName varchar(500), @LinkUser varchar(500), @ProcID int, @Message nvarchar(max),
  @Parameters nvarchar(max), @LogResult bit, @ErrorText nvarchar(max), @TimeOfMessage datetime = NULL
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRY
    BEGIN TRANSACTION
    DECLARE @UserID int, @ComputerID int, @ClientID int, @LocationID int, @VersionID int, @LinkUserID int
    DECLARE @Now datetime
    SET @Now = getdate()
    IF ISNULL(@UserName, '') <> ''
    BEGIN
      SELECT @UserID = LogItemID FROM LogItems WHERE ItemType = 1 AND ItemValue = @UserName
      IF @UserID IS NULL
      BEGIN
        INSERT INTO LogItems (ItemType, ItemValue) VALUES (1, @UserName)
        SET @UserID = SCOPE_IDENTITY()
      END
    END
    IF ISNULL(@ComputerName, '') <> ''
    BEGIN
      SELECT @ComputerID = LogItemID FROM LogItems WHERE ItemType = 2 AND ItemValue = @ComputerName
      IF @ComputerID IS NULL
      BEGIN
        INSERT INTO LogItems (ItemType, ItemValue) VALUES (2, @ComputerName)
        SET @ComputerID = SCOPE_IDENTITY()
      END
    END
    IF ISNULL(@ClientName, '') <> ''
    BEGIN
      SELECT @ClientID = LogItemID FROM LogItems WHERE ItemType = 3 AND ItemValue = @ClientName
      IF @ClientID IS NULL
      BEGIN
        INSERT INTO LogItems (ItemType, ItemValue) VALUES (3, @ClientName)
        SET @ClientID = SCOPE_IDENTITY()
      END
    END
    IF ISNULL(@LocationName, '') <> ''
    BEGIN
      SELECT @LocationID = LogItemID FROM LogItems WHERE ItemType = 4 AND ItemValue = @LocationName
      IF @LocationID IS NULL
      BEGIN
        INSERT INTO LogItems (ItemType, ItemValue) VALUES (4, @LocationName)
        SET @LocationID = SCOPE_IDENTITY()
      END
    END
    IF ISNULL(@Version, '') <> ''
    BEGIN
      SELECT @VersionID = LogItemID FROM LogItems WHERE ItemType = 5 AND ItemValue = @Version
      IF @VersionID IS NULL
      BEGIN
        INSERT INTO LogItems (ItemType, ItemValue) VALUES (5, @Version)
        SET @VersionID = SCOPE_IDENTITY()
      END
    END
    IF ISNULL(@LinkUser, '') <> ''
    BEGIN
      SELECT @LinkUserID = LogItemID FROM LogItems WHERE ItemType = 6 AND ItemValue = @LinkUser
      IF @LinkUserID IS NULL
      BEGIN
        INSERT INTO LogItems (ItemType, ItemValue) VALUES (6, @LinkUser)
        SET @LinkUserID = SCOPE_IDENTITY()
      END
    END
    IF @LogSource = 0 SET @LogSource = NULL
    IF @ProcID = 0 SET @ProcID = NULL
    IF @ClinicID = 0 SET @ClinicID = NULL
    IF @PatientID = '' SET @PatientID = NULL
    IF @ImageID = '' SET @ImageID = NULL
    IF @Message = N'' SET @Message = NULL
    IF @Parameters = N'' SET @Parameters = NULL
    IF @ErrorText = N'' SET @ErrorText = NULL
    INSERT INTO LogMessages (FunctionID, ClinicID, PatientID, ImageID, LogSource, ComputerID, UserID, ClientID,
                             LinkUserID, LocationID, VersionID, Message, Parameters, ProcID, ErrorText,
                             TimeInserted, TimeOfMessage, LogResult)
      VALUES (@FunctionID, @ClinicID, @PatientID, @ImageID, @LogSource, @ComputerID, @UserID, @ClientID,
              @LinkUserID, @LocationID, @VersionID, @Message, @Parameters, @ProcID, @ErrorText,
              @Now, ISNULL(@TimeOfMessage, @Now), @LogResult)
    COMMIT TRANSACTION
  END TRY
  BEGIN CATCH
    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;
    THROW;
  END CATCH
END
GO

CREATE VIEW SelectLogMessages
AS
SELECT m.LogID, m.FunctionID, m.ClinicID, m.PatientID, m.ImageID, m.LogSource,
       computer.ItemValue AS ComputerName, usr.ItemValue AS UserName, client.ItemValue AS ClientName,
       linkuser.ItemValue AS LinkUser, location.ItemValue AS LocationName, version.ItemValue AS Version,
       m.Message, m.Parameters, m.ProcID, m.ErrorText, m.TimeOfMessage, m.LogResult
  FROM LogMessages m
  LEFT OUTER JOIN LogItems usr ON usr.LogItemID = m.UserID AND usr.ItemType = 1
  LEFT OUTER JOIN LogItems computer ON computer.LogItemID = m.ComputerID AND computer.ItemType = 2
  LEFT OUTER JOIN LogItems client ON client.LogItemID = m.ClientID AND client.ItemType = 3
  LEFT OUTER JOIN LogItems location ON location.LogItemID = m.LocationID AND location.ItemType = 4
  LEFT OUTER JOIN LogItems version ON version.LogItemID = m.VersionID AND version.ItemType = 5
  LEFT OUTER JOIN LogItems linkuser ON linkuser.LogItemID = m.LinkUserID AND linkuser.ItemType = 6
GO

GRANT EXECUTE ON InsertLogMessage TO public
GO
