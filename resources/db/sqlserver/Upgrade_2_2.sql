-- 2.2 to 3.0: every user may draw new patient and image numbers.
SET XACT_ABORT ON
BEGIN TRANSACTION
GO

GRANT EXECUTE ON GetNextImageId TO public
GRANT EXECUTE ON GetNextPatientId TO public
GO

IF EXISTS (SELECT 1 FROM Settings WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion')
  UPDATE Settings SET Value = '3.0' WHERE ModuleScopeID = 0 AND SectionID = 0 AND Name = 'CurrentVersion'
ELSE
  INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', '3.0')
COMMIT TRANSACTION
GO
