-- The enterprise contact store: the organisation tree and the contacts filed under its nodes.
-- One row per organisation node; the three marks belong to the device (the user's own node).
create table entorg (id integer primary key,nodecode text,nodename text,isdeforg integer default 0,isshow integer default 0,iscustomorg integer default 0);
-- One row per contact, filed under one node; contactid is the upper-case GUID text and
-- updatetime the server's text.
create table contactinfo (id integer primary key,usernumber integer,username text,sex integer,qq text,msn text,address text,postcode text,mail text,mobile text,landline text,position text,company text,nodecode text,contactid text,updatetime text);
-- Node reads take a code and the codes below it; synchronisation and lookups go by number.
create index contactinfo_nodecode on contactinfo(nodecode);
create index contactinfo_usernumber on contactinfo(usernumber);
