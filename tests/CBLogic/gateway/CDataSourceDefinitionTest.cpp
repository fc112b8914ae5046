// The data-source definition objects: CFieldObj, CDatasourceObj, CDataFileObj.

#include <gtest/gtest.h>

#include "CDataFileObj.h"
#include "CDatasourceObj.h"
#include "CFieldObj.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// Builds a field record body in wire order. It holds two guids, type 3, the name, readwrite 1, a
// description and display name, and a one-byte primary-key flag. Then come default "0", length 50,
// order 4 and usetype 7, then a backup list of count 1 with one enveloped item. The field tests
// check these exact values back.
HexBody fieldBody(std::string_view name, int primaryKeyByte = 1) {
    HexBody body;
    body.guid(0x10)
        .guid(0x20)
        .i32(3)
        .str(name)
        .i32(1)
        .str("门店编码")
        .str("编码")
        .i8(primaryKeyByte)
        .str("0")
        .i32(50)
        .i32(4)
        .i32(7)
        .i32(1)
        .envelope(itemBody("k", "v"));
    return body;
}

// The fields and paras arguments are spliced in raw, so each must already be a complete list
// encoding: a listOf result, an emptyList or a missingList. The padded string after the return
// type is only checked through description(), which shows it trimmed of the leading spaces and
// trailing tab.
HexBody datasourceBody(int anonymityByte, const HexBody& fields, const HexBody& paras) {
    HexBody body;
    body.guid(0x40)
        .i32(2)
        .str("stores")
        .str("http://h/ds")
        .str("u")
        .str("p")
        .i8(anonymityByte)
        .i32(5)
        .str("  the stores \t")
        .str("门店")
        .str("r")
        .i32(10001)
        .raw(fields.hex())
        .raw(paras.hex())
        .i32(9)
        .i32(1)
        .envelope(itemBody("lastupdatetime", "2013-07-05 10:00:00"));
    return body;
}

// Writes the element count as an i32, taken from the initializer list's size, then each body
// inside its own envelope, so a reader can skip to each envelope's end.
HexBody listOf(std::initializer_list<HexBody> bodies) {
    HexBody list;
    list.i32(static_cast<int32_t>(bodies.size()));
    for (const auto& b : bodies) list.envelope(b);
    return list;
}

}  // namespace

TEST(CFieldObjTest, ReadsEveryField) {
    auto field = readEnvelope<CFieldObj>(fieldBody("storecode").enveloped());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->fieldid(), guidFrom(0x10));
    EXPECT_EQ(field->datasourceid(), guidFrom(0x20));
    EXPECT_EQ(field->fieldtype(), 3);
    EXPECT_EQ(field->szFieldname(), "storecode");
    EXPECT_EQ(field->readwrite(), 1);
    EXPECT_EQ(field->szDescription(), "门店编码");
    EXPECT_EQ(field->szDisplayname(), "编码");
    EXPECT_TRUE(field->isprimarykey());
    EXPECT_EQ(field->szDefaultvalue(), "0");
    EXPECT_EQ(field->fieldlength(), 50);
    EXPECT_EQ(field->fieldlorder(), 4);
    EXPECT_EQ(field->usetype(), 7);
    ASSERT_TRUE(field->arBackupfields());
    ASSERT_EQ(field->arBackupfields()->size(), 1u);
    EXPECT_EQ((*field->arBackupfields())[0]->szItemname(), "v");
    // backupfieldsLength is not derived from the list, so it reads 0 even though the list holds
    // one item.
    EXPECT_EQ(field->backupfieldsLength(), 0) << "never set by the reader";
}

TEST(CFieldObjTest, FieldsAppendedAfterTheBackupListAreSkipped) {
    // A newer server appends two fields to each field record: the next record of the list
    // is still read from its own start.
    HexBody longer = fieldBody("a");
    // These extra bytes sit inside the first envelope after the backup list. Reading "b" correctly
    // shows the reader moves to the envelope's end rather than stopping where its known fields
    // finish.
    longer.i32(77).str("appended");
    CProtocolStream stream(listOf({longer, fieldBody("b")}).bytes());
    std::optional<ObjectArray<CFieldObj>> fields;
    CFieldObj::readObjs(stream, fields);
    // The end position proves both envelopes, extra bytes included, were consumed and nothing was
    // left over.
    EXPECT_TRUE(stream.isEndPosition());
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 2u);
    EXPECT_EQ((*fields)[0]->szFieldname(), "a");
    EXPECT_EQ((*fields)[1]->szFieldname(), "b");
    // usetype comes late in the record, so reading 7 for "b" shows its fields were not shifted by
    // the appended bytes.
    EXPECT_EQ((*fields)[1]->usetype(), 7);
}

TEST(CDatasourceObjTest, ReadsEveryField) {
    auto source = readEnvelope<CDatasourceObj>(
        datasourceBody(1, listOf({fieldBody("a"), fieldBody("b")}), listOf({fieldBody("p")}))
            .enveloped());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->datasourceid(), guidFrom(0x40));
    EXPECT_EQ(source->datasourcetype(), 2);
    EXPECT_EQ(source->szDatasourcename(), "stores");
    EXPECT_EQ(source->szUrl(), "http://h/ds");
    EXPECT_EQ(source->szUserid(), "u");
    EXPECT_EQ(source->szPassword(), "p");
    EXPECT_TRUE(source->isanonymity());
    EXPECT_EQ(source->returntype(), 5);
    EXPECT_EQ(source->szDisplayname(), "门店");
    EXPECT_EQ(source->szRemark(), "r");
    EXPECT_EQ(source->enterprisenumber(), 10001);
    ASSERT_TRUE(source->arFields());
    ASSERT_EQ(source->arFields()->size(), 2u);
    EXPECT_EQ((*source->arFields())[1]->szFieldname(), "b");
    ASSERT_TRUE(source->arParas());
    EXPECT_EQ((*source->arParas())[0]->szFieldname(), "p");
    EXPECT_EQ(source->pushtype(), 9);
    ASSERT_TRUE(source->arBackupfields());
    EXPECT_EQ((*source->arBackupfields())[0]->szItemcode(), "lastupdatetime");
    // The counts stay 0 whatever the lists hold.
    EXPECT_EQ(source->fieldsLength(), 0);
    EXPECT_EQ(source->parasLength(), 0);
    EXPECT_EQ(source->backupfieldsLength(), 0);
    // The description is the trimmed string read after the return type, then ", ", then the
    // datasource name "stores".
    EXPECT_EQ(source->description(), "the stores, stores");
}

TEST(CDatasourceObjTest, AnonymityAndEmptyLists) {
    struct Case {
        const char* name;
        int anonymityByte;
        HexBody paras;
        bool anonymous;
        bool hasParas;
    } cases[] = {
        {"byte 2, no parameters (count 0)", 2, HexBody().emptyList(), true, false},
        {"byte 0, a missing list", 0, HexBody().missingList(), false, false},
        {"byte 0xFF, one parameter", 0xFF, listOf({fieldBody("p")}), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = readEnvelope<CDatasourceObj>(
            datasourceBody(c.anonymityByte, listOf({fieldBody("a")}), c.paras).enveloped());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->isanonymity(), c.anonymous);
        EXPECT_EQ(source->arParas().has_value(), c.hasParas);
        // pushtype follows the paras list, so reading 9 in every case shows each list form
        // consumed exactly its own bytes.
        EXPECT_EQ(source->pushtype(), 9);
    }

    // A list of definitions, the missing one dropped.
    HexBody list;
    // The count says 2, but the second entry is written as a missing object.
    list.i32(2).envelope(datasourceBody(0, HexBody().emptyList(), HexBody().emptyList()));
    list.missingObject();
    CProtocolStream stream(list.bytes());
    std::optional<ObjectArray<CDatasourceObj>> sources;
    CDatasourceObj::readObjs(stream, sources);
    ASSERT_TRUE(sources);
    // The missing entry is dropped rather than stored as a null, so the size is 1, not 2.
    EXPECT_EQ(sources->size(), 1u);
    // The empty fields list (count 0) again gives no value rather than an empty array.
    EXPECT_FALSE((*sources)[0]->arFields());
}

TEST(CDataFileObjTest, ReadsEveryFieldAndKeepsTheImportanceText) {
    HexBody body;
    body.guid(0x50)
        .str("stores_20130705.db")
        .i32(10001)
        .guid(0x60)
        .i32(2)
        .date(1373000000123)
        .i32(1)
        .str("007")
        .i32(2)
        .envelope(itemBody("filepath", "/ds/f.zip"))
        .envelope(itemBody("tablename", "t_store"));
    auto file = readEnvelope<CDataFileObj>(body.enveloped());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileid(), guidFrom(0x50));
    EXPECT_EQ(file->szFilename(), "stores_20130705.db");
    EXPECT_EQ(file->nEnterprisenumber(), 10001);
    EXPECT_EQ(file->datasurceid(), guidFrom(0x60));
    EXPECT_EQ(file->nFiletype(), 2);
    // The wire date is in milliseconds. 1373000000123 divided by 1000 gives 1373000000 seconds,
    // and the 123 ms remainder is dropped.
    EXPECT_EQ(file->filedate(), (Date{1373000000}));
    EXPECT_EQ(file->filestatus(), 1);
    // nImportant is read as a string, so "007" keeps its leading zeros instead of becoming the
    // number 7.
    EXPECT_EQ(file->nImportant(), "007") << "a leading zero is kept";
    ASSERT_TRUE(file->arBackupfield());
    EXPECT_EQ(file->arBackupfield()->size(), 2u);
    // Not on the wire.
    EXPECT_FALSE(file->szDownloadpath());
    EXPECT_EQ(file->bEnc(), 0);
    EXPECT_FALSE(file->szTablename());

    // The table name is not on the wire; it only shows up in description() once it is set after
    // reading. The result is the file name, then ", ", then the table name.
    file->setSzTablename("t_store");
    EXPECT_EQ(file->description(), "stores_20130705.db, t_store");
}

TEST(CDataSourceDefinitionTest, MalformedBodiesAreRefused) {
    HexBody field = fieldBody("a");
    HexBody source = datasourceBody(1, listOf({field}), HexBody().emptyList());
    HexBody file;
    // The file body ends with a missing backup-field list, so these checks also cover a body whose
    // last element is absent.
    file.guid(0x50).str("f").i32(1).guid(0x60).i32(2).date(0).i32(1).str("1").missingList();

    // The same three checks run for each type: twice on the enveloped bytes and once, for body
    // cuts, on the bare body hex.
    expectTruncationsRefused<CFieldObj>(hexBytes(field.enveloped()));
    expectBodyCutsRefused<CFieldObj>(field.hex());
    expectGarbageSurvived<CFieldObj>(hexBytes(field.enveloped()));

    expectTruncationsRefused<CDatasourceObj>(hexBytes(source.enveloped()));
    expectBodyCutsRefused<CDatasourceObj>(source.hex());
    expectGarbageSurvived<CDatasourceObj>(hexBytes(source.enveloped()));

    expectTruncationsRefused<CDataFileObj>(hexBytes(file.enveloped()));
    expectBodyCutsRefused<CDataFileObj>(file.hex());
    expectGarbageSurvived<CDataFileObj>(hexBytes(file.enveloped()));

    // A string length of 2 GiB in a short body is refused before anything is allocated.
    HexBody huge;
    // After the guid, the declared string length is 0x7FFFFFFF, yet only the two bytes "41 42"
    // follow inside the envelope.
    huge.guid(0x50).i32(0x7FFFFFFF).raw("41 42");
    CProtocolStream stream(hexBytes(huge.enveloped()));
    std::shared_ptr<CDataFileObj> out;
    EXPECT_THROW(CDataFileObj::readObj(stream, out), RangeError);
}
