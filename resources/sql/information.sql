-- The information cache: notices, shared files and the comments on notices, with the user's
-- read and favourite marks. Rows are read by column position ("select *"), so the physical
-- order of the columns is part of the format.
--
-- infonotification: 0 infonotiid, 1 title, 2 summary, 3 creator, 4 createdate,
--   5 favoritedate, 6 recvdate, 7 isfavorite, 8 readeddate, 9 reserved1 (unused),
--   10 readed, 11 reserved2 (unused), 12 messageid.
-- infodocument: 0 infodocid, 1 title, 2 creator, 3 createdate, 4 favoritedate, 5 fileurl,
--   6 isfavorite, 7 recvdate, 8 readeddate, 9 readed, 10 reserved1 (unused),
--   11 reserved2 (unused), 12 messageid.
-- infonoticomment: 0 infonotiid, 1 commentid, 2 submiter, 3 submitdate, 4 content.
--
-- Dates are seconds since 1970 and flags 0/1, both with numeric affinity so that the
-- before-date filters and the newest-first orderings compare numbers. Ids are unique: every
-- write is an insert-or-replace of the whole row.
create table infonotification (infonotiid text not null unique,title text,summary text,creator text,createdate real,favoritedate real,recvdate real,isfavorite integer,readeddate real,reserved1 text,readed integer,reserved2 text,messageid text);
create index infonotification_page on infonotification (createdate,infonotiid);
create table infodocument (infodocid text not null unique,title text,creator text,createdate real,favoritedate real,fileurl text,isfavorite integer,recvdate real,readeddate real,readed integer,reserved1 text,reserved2 text,messageid text);
create index infodocument_url on infodocument (fileurl);
create table infonoticomment (infonotiid text,commentid text not null unique,submiter text,submitdate real,content text);
create index infonoticomment_page on infonoticomment (infonotiid,submitdate,commentid);
