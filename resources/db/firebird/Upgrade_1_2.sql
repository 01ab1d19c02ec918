/* Schema 1.2 to 1.3: the backup user's rights on this database. The user itself, with the
   installation's password, and its right to create databases (both kept by the server, not in
   this file) are made by the grants that follow every update. One transaction. */

GRANT ALTER DATABASE TO USER BACKUP;
GRANT DROP DATABASE TO USER BACKUP;

UPDATE SETTING SET SETTINGSVALUE = '1.3'
  WHERE SETTINGSNAME = 'CurrentVersion' AND SETTINGSGROUPID IS NULL AND SCOPEID IS NULL;
