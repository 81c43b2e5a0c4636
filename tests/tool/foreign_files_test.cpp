// Files that the other programs write, read: a Tellico video collection and a GCstar film
// collection as those programs save them, with the fields REELBOX has no place for counted
// and named, and the collections of other kinds refused by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "tool/format_records.hpp"
#include "tool/formats/zip_archive.hpp"

namespace reelbox {
namespace {

using testing::Fields;
using testing::MakeRecord;
using testing::ReadRecords;
using testing::RecordBytes;

/// A video collection as Tellico saves one: its default fields and two entries.
constexpr char kTellicoVideos[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tellico PUBLIC '-//Robby Stephenson/DTD Tellico V11.0//EN' 'http://periapsis.org/tellico/dtd/v11/tellico.dtd'>
<tellico xmlns="http://periapsis.org/tellico/" syntaxVersion="11">
 <collection title="My Videos" type="3">
  <fields>
   <field flags="8" title="Title" category="General" format="1" type="1" name="title" i18n="true"/>
   <field flags="2" title="Medium" category="General" format="4" type="3" name="medium" allowed="DVD;VHS;VCD;DivX;Blu-ray;HD DVD" i18n="true"/>
   <field flags="6" title="Production Year" category="General" format="4" type="6" name="year" i18n="true"/>
   <field flags="2" title="Certification" category="General" format="4" type="3" name="certification" allowed="U (USA);G (USA);PG (USA);PG-13 (USA);R (USA)" i18n="true"/>
   <field flags="7" title="Genre" category="General" format="0" type="1" name="genre" i18n="true"/>
   <field flags="3" title="Cast" category="Cast" format="2" type="8" name="cast" i18n="true">
    <prop name="columns">2</prop>
   </field>
   <field flags="7" title="Director" category="People" format="2" type="1" name="director" i18n="true"/>
   <field flags="0" title="Purchase Price" category="Personal" format="4" type="1" name="pur_price" i18n="true"/>
   <field flags="0" title="Comments" category="Personal" format="4" type="2" name="comments" i18n="true"/>
  </fields>
  <entry id="1">
   <title>Star Wars</title>
   <medium i18n="true">VHS</medium>
   <year>1977</year>
   <certification i18n="true">PG (USA)</certification>
   <genres><genre i18n="true">Science Fiction</genre></genres>
   <casts>
    <cast><column>Mark Hamill</column><column>Luke Skywalker</column></cast>
    <cast><column>Harrison Ford</column><column>Han Solo</column></cast>
   </casts>
   <directors><director>George Lucas</director></directors>
   <pur_price>$19.95</pur_price>
   <cdate calendar="gregorian"><year>2024</year><month>1</month><day>2</day></cdate>
  </entry>
  <entry id="7">
   <title>Heat &amp; Dust</title>
   <genres><genre i18n="true">Drama</genre></genres>
   <comments>A &lt;fine&gt; film</comments>
  </entry>
 </collection>
</tellico>
)xml";

/// A film collection as GCstar 1.7 saves one: the short fields as attributes.
constexpr char kGcstarFilms[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<collection type="GCfilms" items="2" version="1.7.3">
 <information>
  <maxId>2</maxId>
 </information>
 <item id="1" title="Alien" date="25/05/1979" time="117 min." director="Ridley Scott"
  country="USA" image="" original="Alien" seen="1" added="02/01/2024" format="Blu-ray"
  number="1" rating="8" age="18" borrower="none" favourite="0">
  <synopsis>In space no one can hear you scream.</synopsis>
  <comment></comment>
  <actors>
   <line><col>Sigourney Weaver</col><col>Ripley</col></line>
   <line><col>Tom Skerritt</col><col></col></line>
  </actors>
  <genre><line><col>Horror</col></line></genre>
 </item>
 <item id="2" title="Amelie" date="2001" format="DVD" age="13" seen="0" rating="0"/>
</collection>
)xml";

TEST(ForeignFiles, ATellicoVideoCollectionAsTellicoSavesIt) {
  for (const bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zipped" : "bare");
    const std::string bytes =
        zipped ? tool::ZipArchiveOf("tellico.xml", kTellicoVideos) : std::string(kTellicoVideos);
    const testing::ReadBack back = ReadRecords(bytes, {});
    ASSERT_TRUE(back.problems.empty()) << back.problems.front();
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(RecordBytes(back.records[0]),
              RecordBytes(MakeRecord({"Star Wars", "Mark Hamill, Harrison Ford", "1977", "VHS",
                                      "PG (USA)", "$19.95"})));
    EXPECT_EQ(RecordBytes(back.records[1]),
              RecordBytes(MakeRecord({"Heat & Dust", "", "", "", "", ""})));
    EXPECT_EQ(back.places, (std::vector<std::string>{"entry 1 (id 1)", "entry 2 (id 7)"}));
    EXPECT_EQ(back.foreign,
              "Genre (2 records), Cast (the roles) (1 record), Director (1 record), cdate (1 "
              "record), Comments (1 record)");
  }
}

TEST(ForeignFiles, AGcstarFilmCollectionAsGcstarSavesIt) {
  const testing::ReadBack back = ReadRecords(kGcstarFilms, {});
  ASSERT_TRUE(back.problems.empty()) << back.problems.front();
  EXPECT_EQ(back.kind, "a GCstar film collection (GCfilms, GCstar 1.7.3)");
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(RecordBytes(back.records[0]),
            RecordBytes(MakeRecord(
                {"Alien", "Sigourney Weaver, Tom Skerritt", "1979", "Blu-ray", "R", ""})));
  EXPECT_EQ(RecordBytes(back.records[1]),
            RecordBytes(MakeRecord({"Amelie", "", "2001", "DVD", "PG-13", ""})));
  EXPECT_EQ(back.foreign,
            "time (1 record), director (1 record), country (1 record), original (1 record), "
            "seen (1 record), added (1 record), number (1 record), rating (1 record), "
            "synopsis (1 record), actors (the roles) (1 record), genre (1 record)");
}

TEST(ForeignFiles, GcstarFilesBeforeAttributesHoldEveryFieldAsAnElement) {
  const testing::ReadBack back = ReadRecords(
      "<collection type=\"GCfilms\"><item><id>4</id><title>Brazil</title><date>1985</date>"
      "<format>VHS</format><actors>Jonathan Pryce, Robert De Niro</actors></item></collection>",
      {});
  ASSERT_TRUE(back.problems.empty()) << back.problems.front();
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(
      RecordBytes(back.records[0]),
      RecordBytes(MakeRecord({"Brazil", "Jonathan Pryce, Robert De Niro", "1985", "VHS", "", ""})));
  EXPECT_EQ(back.places, std::vector<std::string>{"item 1 (id 4)"});
}

TEST(ForeignFiles, CollectionsOfOtherKindsAreRefusedByName) {
  const struct {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"Tellico books", R"(<tellico syntaxVersion="11"><collection title="B" type="2"/></tellico>)",
       "a Tellico collection of books (collection type 2), not a video collection (type 3)"},
      {"Tellico coins", R"(<tellico syntaxVersion="11"><collection title="C" type="8"/></tellico>)",
       "a Tellico collection of coins (collection type 8), not a video collection (type 3)"},
      {"a Tellico syntax not known",
       R"(<tellico syntaxVersion="12"><collection title="V" type="3"/></tellico>)",
       "a Tellico file of syntax version '12', which reelbox-data does not know (it reads "
       "versions 10 and 11)"},
      {"a Tellico file of no version", R"(<tellico><collection type="3"/></tellico>)",
       "a Tellico file of syntax version '', which reelbox-data does not know (it reads "
       "versions 10 and 11)"},
      {"a Tellico file without a collection", R"(<tellico syntaxVersion="11"/>)",
       "a Tellico file without a collection"},
      {"GCstar books", R"(<collection type="GCbooks" items="0"/>)",
       "a GCstar collection of type 'GCbooks', not a film collection (GCfilms)"},
      {"XML of another kind", "<html><body/></html>",
       "XML whose root element is <html>, neither a Tellico file (<tellico>) nor a GCstar one "
       "(<collection>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ReadBack back = ReadRecords(c.file, {});
    EXPECT_EQ(back.problems, std::vector<std::string>{c.message});
    EXPECT_TRUE(back.records.empty());
  }
}

}  // namespace
}  // namespace reelbox
