-- The user's enterprise list. Rows are read with "select *", so the column order of both
-- tables is part of the format.
-- One row per enterprise of the user: the directory entry, contactnumber being the
-- enterprise number.
create table contactindex (contactid blob,contactnumber integer,username text,contacttype integer,relationtype integer,teamname text,synstatus integer,updatatime text,nodecode text);
-- One row per enterprise: its record.
create table enterpriseinfo (enterprise integer,fullname text,shortname text,telephone text,fax text,email text,contactusername text,gpslocation text,address text,postcode text,introduction text,mobile text);
