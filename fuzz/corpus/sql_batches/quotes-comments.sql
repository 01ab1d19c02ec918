select 'x
GO
y'
GO
/* a /* b */
GO
*/ c
GO -- end
d