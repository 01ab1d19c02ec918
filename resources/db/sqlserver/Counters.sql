-- New patient and image numbers: the increment and the read are one statement, so concurrent
-- callers get distinct numbers. (Shared by the creation script and the 2.2 upgrade.)
CREATE PROCEDURE GetNextPatientId @ClinicID int
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @Next int
  UPDATE Clinics SET @Next = PatientCounter = ISNULL(PatientCounter, 0) + 1 WHERE ClinicID = @ClinicID
  SELECT @Next AS NextPatientID
END
GO

CREATE PROCEDURE GetNextImageId @ClinicID int, @PatientID varchar(32), @UpdateChangedDate bit
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @Next int
  UPDATE Patients
    SET @Next = ImageCounter = ISNULL(ImageCounter, 0) + 1,
        ChangedTime = CASE WHEN @UpdateChangedDate = 1 THEN getdate() ELSE ChangedTime END
    WHERE ClinicID = @ClinicID AND PatientID = @PatientID
  SELECT @Next AS NextImageID
END
GO
