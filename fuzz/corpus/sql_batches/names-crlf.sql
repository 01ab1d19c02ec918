CREATE TABLE [a]]b] (x int)
  go  
-- don't
GO
select "GO"
