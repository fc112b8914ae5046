-- The enterprise's clear data-source database: one table per data source, listed in the
-- master table with its data-source id and the date of its last change.
create table obrin_sqlite_master (tablename text,dsname text,dsid text,modifydate text);
