/*
 * Checks how CDataSource::ParseDataSourceAtt turns the child elements of a form's data element
 * into a list of data sources, and how a parameter and a rich-text entry copy or create
 * themselves. Each parse test builds a DataFixture from an XML string with libxml2, passes its
 * root element to the parser and inspects the returned list. An empty section or a null root gives
 * no list at all, rather than an empty one.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "CDataSource.h"

namespace {

// A parsed fixture; its root element is the form's "data" element.
class DataFixture {
public:
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while the fixture
    // string is parsed.
    explicit DataFixture(const std::string& xml)
        : m_doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "data.xml", nullptr,
                              XML_PARSE_NONET)) {}
    ~DataFixture() { xmlFreeDoc(m_doc); }
    // Copying is deleted because the fixture owns m_doc and its destructor frees it, so a copy
    // would free the same document twice.
    DataFixture(const DataFixture&) = delete;
    DataFixture& operator=(const DataFixture&) = delete;
    const xmlNode* root() const { return xmlDocGetRootElement(m_doc); }

private:
    xmlDoc* m_doc;
};

TEST(DataSourceParse, ReadsEverySourceWithItsParametersInDocumentOrder) {
    DataFixture data(R"(<data>
        <ds i="6F9619FF-8B86-D011-B42D-00C04FC964FF" c="Stores" tb="store" op="3" enc="1"
            sql="select * from store where n tsf_GT 5 and m TSF_lt {@m}">
          <p n="code" io="i"/>
          <p n="name" io="i" r="like"/>
          <p n="area" io="I" r="in"/>
          <p n="city" io="o" r="IN"/>
          <p n="addr"/>
        </ds>
        <!-- a note -->
        <x i="2" tb="enc_price" op="12abc"/>
      </data>)");
    // Both element children are read whatever their tag name ("ds" and "x"). The comment node
    // between them is skipped, so the list holds two sources in document order.
    auto sources = CDataSource::ParseDataSourceAtt(data.root());
    ASSERT_TRUE(sources);
    ASSERT_EQ(sources->size(), 2u);

    const auto& ds = *(*sources)[0];
    EXPECT_EQ(ds.m_szDsid(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(ds.m_szDsname(), "Stores");
    EXPECT_EQ(ds.m_szTable(), "store");
    EXPECT_EQ(ds.m_nOp(), kDSQueryLocalThenRemote);
    EXPECT_EQ(ds.m_bEnc(), 1);
    // The operator words "tsf_GT" and "TSF_lt" become ">" and "<" whatever their case, and the
    // "{@m}" placeholder loses its braces.
    EXPECT_EQ(ds.m_szSQL(), "select * from store where n > 5 and m < @m");
    EXPECT_EQ(ds.m_type(), 0);
    // A parameter without "io" is an input; only "i" itself marks one among the others.
    EXPECT_EQ(ds.AllIkey(), (std::vector<std::string>{"code", "name", "addr"}));
    // "area" has io="I", so the upper-case letter puts it among the outputs next to the "o"
    // parameter.
    EXPECT_EQ(ds.allOkey(), (std::vector<std::string>{"area", "city"}));
    // Without "r" the relation is "in"; only the lower-case words choose one, any other
    // text compares equal.
    EXPECT_EQ(ds.m_arIparam()[0]->m_relationtype(), kDSRelationIn);
    EXPECT_EQ(ds.m_arIparam()[1]->m_relationtype(), kDSRelationLike);
    EXPECT_EQ(ds.m_arIparam()[2]->m_relationtype(), kDSRelationIn);
    EXPECT_EQ(ds.m_arOparam()[0]->m_relationtype(), kDSRelationIn);
    EXPECT_EQ(ds.m_arOparam()[1]->m_relationtype(), kDSRelationEqual);
    // The inputs are code, name and addr in that order. Index 2 is "addr", which has no column
    // attribute and so keeps kNoColumn.
    EXPECT_EQ(ds.m_arIparam()[2]->m_nIOColnum(), CDataSourceIOParam::kNoColumn);

    const auto& second = *(*sources)[1];
    EXPECT_EQ(second.m_szTable(), "enc_price");
    // "12abc" is read as 12: the leading digits are taken and the rest is ignored.
    EXPECT_EQ(second.m_nOp(), 12);
    EXPECT_EQ(second.m_szDsname(), "");
    // With no sql attribute, m_szSQL holds no text at all, whereas a missing name gives an empty
    // string.
    EXPECT_FALSE(second.m_szSQL());
    EXPECT_TRUE(second.m_arIparam().empty());
    EXPECT_TRUE(second.m_arOparam().empty());
}

TEST(DataSourceParse, EmptySectionsGiveNoList) {
    for (const char* xml : {"<data/>", "<data>text only<!-- c --></data>"}) {
        DataFixture data(xml);
        // A section with only text and a comment has no element children, so the parser returns no
        // list.
        EXPECT_FALSE(CDataSource::ParseDataSourceAtt(data.root())) << xml;
    }
    EXPECT_FALSE(CDataSource::ParseDataSourceAtt(nullptr));
}

TEST(DataSourceParse, AnEmptySqlAttributeLeavesNoText) {
    DataFixture data(R"(<data><ds i="1" sql=""/></data>)");
    auto sources = CDataSource::ParseDataSourceAtt(data.root());
    ASSERT_TRUE(sources);
    // An empty sql attribute leaves the same absent text as a missing one.
    EXPECT_FALSE((*sources)[0]->m_szSQL());
}

TEST(DataSourceParam, ACopyKeepsKeyAndRelationOnly) {
    CDataSourceIOParam param;
    param.setSzKey("area");
    param.setSzValue("north");
    param.setM_relationtype(kDSRelationIn);
    param.setM_nIOColnum(3);
    // copyWithZone returns a base pointer, so it is cast back. The copy keeps the key and
    // relation, but its value becomes empty and its column returns to kNoColumn.
    auto copy = std::dynamic_pointer_cast<CDataSourceIOParam>(param.copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->szKey(), "area");
    EXPECT_EQ(copy->szValue(), "");
    EXPECT_EQ(copy->m_relationtype(), kDSRelationIn);
    EXPECT_EQ(copy->m_nIOColnum(), CDataSourceIOParam::kNoColumn);
}

TEST(RichTextKv, AnEntryHasItsOwnEmptyExtraList) {
    auto a = CRichTextKv::richTextKVWithKey("k", "v");
    CRichTextKv b;
    EXPECT_EQ(a->szKey(), "k");
    EXPECT_EQ(a->szValue(), "v");
    EXPECT_EQ(a->m_nCtrltype(), 0);
    ASSERT_TRUE(a->m_qdExtendkv());
    ASSERT_TRUE(b.m_qdExtendkv());
    // Each entry builds its own extra-list object, so a factory-made entry and a
    // default-constructed one hold different pointers.
    EXPECT_NE(a->m_qdExtendkv(), b.m_qdExtendkv());
    EXPECT_EQ(std::dynamic_pointer_cast<CRichTextKv>(a->create())->className(), "CRichTextKv");
}

}  // namespace
