-- The stored settings: values bound to a location, computer, terminal-server client and user
-- (a scope row) or to nobody, read and written by the same rules by every program.
-- (Shared by the creation script and the 4.0 upgrade.)
CREATE TRIGGER tgr_updlastsavedtime ON Settings AFTER UPDATE
AS
BEGIN
  SET NOCOUNT ON
  UPDATE s SET LastSavedTime = getdate() FROM Settings s INNER JOIN inserted i ON i.SettingID = s.SettingID
END
GO

-- The first value of that name and group whose scope matches exactly.
CREATE PROCEDURE GetScopeSetting
  @Name varchar(50), @SettingsGroupID int,
  @LocationID varchar(25), @ComputerName varchar(25), @ClientName varchar(25), @UserName varchar(25)
AS
BEGIN
  SET NOCOUNT ON
  SELECT TOP 1 s.SettingID, s.Value, s.LastSavedTime
    FROM Settings s LEFT OUTER JOIN SettingsScopes c ON c.ScopeID = s.ScopeID
    WHERE s.Name = @Name AND s.SettingsGroupID = @SettingsGroupID
      AND ((@LocationID IS NULL AND c.LocationID IS NULL) OR c.LocationID = @LocationID)
      AND ((@ComputerName IS NULL AND c.ComputerName IS NULL) OR c.ComputerName = @ComputerName)
      AND ((@ClientName IS NULL AND c.ClientName IS NULL) OR c.ClientName = @ClientName)
      AND ((@UserName IS NULL AND c.UserName IS NULL) OR c.UserName = @UserName)
    ORDER BY s.SettingID
END
GO

-- With variable scope (16) the most specific value that applies; otherwise the exact match
-- after the parts the group's mask leaves out are cleared.
CREATE PROCEDURE GetSetting
  @Name varchar(50), @SettingsGroupID int, @DefaultScope int,
  @LocationID varchar(25), @ComputerName varchar(25), @ClientName varchar(25), @UserName varchar(25)
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @Mask int
  SELECT @Mask = DefaultScope FROM SettingsGroups WHERE SettingsGroupID = @SettingsGroupID
  IF @Mask IS NULL SET @Mask = @DefaultScope
  IF (@Mask & 16) <> 0
  BEGIN
    SELECT TOP 1 s.SettingID, s.Value
      FROM Settings s LEFT OUTER JOIN SettingsScopes c ON c.ScopeID = s.ScopeID
      WHERE s.Name = @Name AND s.SettingsGroupID = @SettingsGroupID
        AND (c.LocationID IS NULL OR c.LocationID = @LocationID)
        AND (c.ComputerName IS NULL OR c.ComputerName = @ComputerName)
        AND (c.ClientName IS NULL OR c.ClientName = @ClientName)
        AND (c.UserName IS NULL OR c.UserName = @UserName)
      ORDER BY c.LocationID DESC, c.ComputerName DESC, c.ClientName DESC, c.UserName DESC
    RETURN
  END
  IF (@Mask & 8) = 0 SET @UserName = NULL
  IF (@Mask & 4) = 0 SET @ClientName = NULL
  IF (@Mask & 2) = 0 SET @ComputerName = NULL
  IF (@Mask & 1) = 0 SET @LocationID = NULL
  SELECT TOP 1 s.SettingID, s.Value
    FROM Settings s LEFT OUTER JOIN SettingsScopes c ON c.ScopeID = s.ScopeID
    WHERE s.Name = @Name AND s.SettingsGroupID = @SettingsGroupID
      AND ((@LocationID IS NULL AND c.LocationID IS NULL) OR c.LocationID = @LocationID)
      AND ((@ComputerName IS NULL AND c.ComputerName IS NULL) OR c.ComputerName = @ComputerName)
      AND ((@ClientName IS NULL AND c.ClientName IS NULL) OR c.ClientName = @ClientName)
      AND ((@UserName IS NULL AND c.UserName IS NULL) OR c.UserName = @UserName)
    ORDER BY s.SettingID
END
GO

CREATE PROCEDURE SetScopeSetting
  @Name varchar(50), @Value nvarchar(max), @SettingsGroupID int,
  @LocationID varchar(25), @ComputerName varchar(25), @ClientName varchar(25), @UserName varchar(25)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRY
    BEGIN TRANSACTION
    DECLARE @SettingID int, @ScopeID int
    SELECT TOP 1 @SettingID = s.SettingID
      FROM Settings s LEFT OUTER JOIN SettingsScopes c ON c.ScopeID = s.ScopeID
      WHERE s.Name = @Name AND s.SettingsGroupID = @SettingsGroupID
        AND ((@LocationID IS NULL AND c.LocationID IS NULL) OR c.LocationID = @LocationID)
        AND ((@ComputerName IS NULL AND c.ComputerName IS NULL) OR c.ComputerName = @ComputerName)
        AND ((@ClientName IS NULL AND c.ClientName IS NULL) OR c.ClientName = @ClientName)
        AND ((@UserName IS NULL AND c.UserName IS NULL) OR c.UserName = @UserName)
      ORDER BY s.SettingID
    IF @SettingID IS NULL
    BEGIN
      IF @LocationID IS NOT NULL OR @ComputerName IS NOT NULL OR @ClientName IS NOT NULL OR @UserName IS NOT NULL
      BEGIN
        SELECT @ScopeID = ScopeID FROM SettingsScopes
          WHERE ((@LocationID IS NULL AND LocationID IS NULL) OR LocationID = @LocationID)
            AND ((@ComputerName IS NULL AND ComputerName IS NULL) OR ComputerName = @ComputerName)
            AND ((@ClientName IS NULL AND ClientName IS NULL) OR ClientName = @ClientName)
            AND ((@UserName IS NULL AND UserName IS NULL) OR UserName = @UserName)
        IF @ScopeID IS NULL
        BEGIN
          INSERT INTO SettingsScopes (LocationID, ComputerName, ClientName, UserName)
            VALUES (@LocationID, @ComputerName, @ClientName, @UserName)
          SET @ScopeID = SCOPE_IDENTITY()
        END
      END
      INSERT INTO Settings (SettingsGroupID, ScopeID, Name, Value) VALUES (@SettingsGroupID, @ScopeID, @Name, @Value)
    END
    ELSE
      UPDATE Settings SET Value = @Value WHERE SettingID = @SettingID
    COMMIT TRANSACTION
  END TRY
  BEGIN CATCH
    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;
    THROW;
  END CATCH
END
GO

CREATE PROCEDURE SetSetting
  @Name varchar(50), @Value nvarchar(max), @SettingsGroupID int, @DefaultScope int,
  @LocationID varchar(25), @ComputerName varchar(25), @ClientName varchar(25), @UserName varchar(25)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRY
    BEGIN TRANSACTION
    DECLARE @Mask int, @SettingID int, @ScopeID int
    SELECT @Mask = DefaultScope FROM SettingsGroups WHERE SettingsGroupID = @SettingsGroupID
    IF @Mask IS NULL
    BEGIN
      INSERT INTO SettingsGroups (SettingsGroupID, DefaultScope) VALUES (@SettingsGroupID, @DefaultScope)
      SET @Mask = @DefaultScope
    END
    IF (@Mask & 16) <> 0
      SELECT TOP 1 @SettingID = s.SettingID, @ScopeID = s.ScopeID
        FROM Settings s LEFT OUTER JOIN SettingsScopes c ON c.ScopeID = s.ScopeID
        WHERE s.Name = @Name AND s.SettingsGroupID = @SettingsGroupID
          AND (c.LocationID IS NULL OR c.LocationID = @LocationID)
          AND (c.ComputerName IS NULL OR c.ComputerName = @ComputerName)
          AND (c.ClientName IS NULL OR c.ClientName = @ClientName)
          AND (c.UserName IS NULL OR c.UserName = @UserName)
        ORDER BY c.LocationID DESC, c.ComputerName DESC, c.ClientName DESC, c.UserName DESC
    IF @SettingID IS NULL
    BEGIN
      SET @ScopeID = NULL
      IF (@Mask & 8) = 0 SET @UserName = NULL
      IF (@Mask & 4) = 0 SET @ClientName = NULL
      IF (@Mask & 2) = 0 SET @ComputerName = NULL
      IF (@Mask & 1) = 0 SET @LocationID = NULL
      IF @LocationID IS NOT NULL OR @ComputerName IS NOT NULL OR @ClientName IS NOT NULL OR @UserName IS NOT NULL
      BEGIN
        SELECT @ScopeID = ScopeID FROM SettingsScopes
          WHERE ((@LocationID IS NULL AND LocationID IS NULL) OR LocationID = @LocationID)
            AND ((@ComputerName IS NULL AND ComputerName IS NULL) OR ComputerName = @ComputerName)
            AND ((@ClientName IS NULL AND ClientName IS NULL) OR ClientName = @ClientName)
            AND ((@UserName IS NULL AND UserName IS NULL) OR UserName = @UserName)
        IF @ScopeID IS NULL
        BEGIN
          INSERT INTO SettingsScopes (LocationID, ComputerName, ClientName, UserName)
            VALUES (@LocationID, @ComputerName, @ClientName, @UserName)
          SET @ScopeID = SCOPE_IDENTITY()
        END
        ELSE
          SELECT @SettingID = SettingID FROM Settings
            WHERE Name = @Name AND SettingsGroupID = @SettingsGroupID AND ScopeID = @ScopeID
      END
      ELSE
        SELECT @SettingID = SettingID FROM Settings
          WHERE Name = @Name AND SettingsGroupID = @SettingsGroupID AND ScopeID IS NULL
    END
    IF @SettingID IS NULL
      INSERT INTO Settings (SettingsGroupID, ScopeID, Name, Value) VALUES (@SettingsGroupID, @ScopeID, @Name, @Value)
    ELSE
      UPDATE Settings SET Value = @Value WHERE SettingID = @SettingID
    COMMIT TRANSACTION
  END TRY
  BEGIN CATCH
    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;
    THROW;
  END CATCH
END
GO

-- Scope rows stay: other values may point to them.
CREATE PROCEDURE DeleteScopeSetting
  @Name varchar(50), @SettingsGroupID int,
  @LocationID varchar(25), @ComputerName varchar(25), @ClientName varchar(25), @UserName varchar(25)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRY
    BEGIN TRANSACTION
    DELETE s FROM Settings s LEFT OUTER JOIN SettingsScopes c ON c.ScopeID = s.ScopeID
      WHERE s.Name = @Name AND s.SettingsGroupID = @SettingsGroupID
        AND ((@LocationID IS NULL AND c.LocationID IS NULL) OR c.LocationID = @LocationID)
        AND ((@ComputerName IS NULL AND c.ComputerName IS NULL) OR c.ComputerName = @ComputerName)
        AND ((@ClientName IS NULL AND c.ClientName IS NULL) OR c.ClientName = @ClientName)
        AND ((@UserName IS NULL AND c.UserName IS NULL) OR c.UserName = @UserName)
    COMMIT TRANSACTION
  END TRY
  BEGIN CATCH
    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;
    THROW;
  END CATCH
END
GO

GRANT EXECUTE ON DeleteScopeSetting TO public
GRANT EXECUTE ON GetScopeSetting TO public
GRANT EXECUTE ON GetSetting TO public
GRANT EXECUTE ON SetScopeSetting TO public
GRANT EXECUTE ON SetSetting TO public
GO
