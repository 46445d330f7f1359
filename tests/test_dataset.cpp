// Dataset object: opening, creating, closing, channel operations and the
// status each leaves, including a full disk under a data file or the
// description file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../dataset/wex.h"
#include "scratch.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// The description of a dataset created and closed with no setter called.
std::string defaults(const std::string& name) {
  return "#wexTXT0\n[info]\n version{100}\n date{01.01.2000 00:00:00.000000}\n sampling{1s}\n"
         " length{0}\n channels{0}\n site{}\n latitude{}\n longitude{}\n height{}\n"
         " comment*{}\n file{" +
         name + "}\n[]\n";
}

// Stores dataset `name` with channels 1 (f4, three samples) and 2 (u2, two
// samples, offset 4) and a few [info] values.
void storeTemplate(const Scratch& s, const std::string& name) {
  wex w;
  w.create(s(name));
  w.Site("Tsite")->Comment("Tcomment")->Length(50)->Sampling(DT::time(2000000));
  w.add(1, chan::f4, 0)->Name("F")->Unit("nT");
  chan* b = w.add(2, chan::u2, 4)->Name("B")->Unit("uT");
  b->scale = 0.5;
  b->base = 48000;
  const double v[3] = {1, 2, 3};
  w.write(1, 3, v);
  w.write(2, 2, v);
}

TEST(DatasetLifecycle, FreshObjectIsClosedAndWritesNothing) {
  Scratch s;
  {
    wex w;
    EXPECT_EQ(w.Status(), 1);
    EXPECT_EQ(w.Channels(), 0);
    EXPECT_TRUE(w.close(0));
    EXPECT_EQ(w.Status(), 1);
    EXPECT_EQ(w.add(1, chan::f4, 0), nullptr);
    EXPECT_EQ(w.write(1, 0, nullptr), 1);
  }
  {
    iwex r;
    EXPECT_EQ(r.Status(), 1);
    EXPECT_TRUE(r.date.us < 0);
    EXPECT_EQ(r.sampling.us, 0);
  }
  EXPECT_TRUE(s.empty());
}

TEST(DatasetLifecycle, CreateThenDestroyWritesTheDefaults) {
  Scratch s;
  {
    wex w;
    w.Site("too early");
    EXPECT_TRUE(w.create(s("x")));
    EXPECT_EQ(w.Status(), 0);
    EXPECT_EQ(w.mode, chan::creating);
    EXPECT_EQ(w.path, s("x"));
    EXPECT_TRUE(s.empty());
  }
  EXPECT_EQ(s.get("x.wex"), defaults("x"));
}

TEST(DatasetLifecycle, InitResetsOnlyTheInfoFields) {
  Scratch s;
  storeTemplate(s, "t");
  iwex r(s("t"));
  ASSERT_EQ(r.Status(), 0);
  r.init();
  EXPECT_EQ(r.Status(), 15);
  EXPECT_EQ(r.version, 100);
  EXPECT_EQ(r.length, 0);
  EXPECT_EQ(r.date.us, 730425 * 86400000000LL);
  EXPECT_EQ(r.sampling.us, 1000000);
  EXPECT_EQ(r.site, "");
  EXPECT_EQ(r.comment, "");
  EXPECT_EQ(r.path, s("t"));
  EXPECT_EQ(r.mode, chan::reading);
  EXPECT_EQ(r.Channels(), 2);
  const std::string before = s.get("t.wex");
  r.close();
  EXPECT_EQ(r.Status(), 1);
  EXPECT_EQ(r.Channels(), 0);
  EXPECT_EQ(s.get("t.wex"), before);
}

TEST(DatasetLifecycle, CreateKeepsAnExtensionInTheBasePath) {
  Scratch s;
  {
    wex w;
    w.create(s("x.wex"));
  }
  EXPECT_TRUE(s.exists("x.wex.wex"));
  EXPECT_FALSE(s.exists("x.wex"));
}

TEST(DatasetLifecycle, InfoLengthIsTheFieldNotTheChannels) {
  Scratch s;
  {
    wex w;
    w.create(s("x"));
    w.add(1, chan::f4, 0);
    const double v[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(w.write(1, 5, v), 0);
    EXPECT_EQ(w.length, 0);
  }
  const std::string text = s.get("x.wex");
  EXPECT_NE(text.find("[info]\n version{100}\n date{01.01.2000 00:00:00.000000}\n sampling{1s}\n"
                      " length{0}\n channels{1}\n"),
            std::string::npos);
  EXPECT_NE(text.find("[channel]\n offset{0}\n length{5}\n"), std::string::npos);
}

TEST(DatasetLifecycle, CreateWritesTheDatasetItReplaces) {
  Scratch s;
  wex w;
  w.create(s("a"));
  w.add(1, chan::f4, 0);
  ASSERT_TRUE(w.create(s("b")));
  EXPECT_EQ(w.Channels(), 0);
  iwex a(s("a"));
  EXPECT_EQ(a.Status(), 0);
  EXPECT_EQ(a.Channels(), 1);
  EXPECT_FALSE(s.exists("b.wex"));
}

TEST(DatasetChannels, DuplicateAddWarnsAndTheNextWriteClearsIt) {
  Scratch s;
  wex w;
  w.create(s("x"));
  chan* first = w.add(1, chan::f4, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->file, s("x.1"));
  EXPECT_EQ(first->mode, chan::creating);
  EXPECT_EQ(w.add(1, chan::u2, 5), nullptr);
  EXPECT_EQ(w.Status(), -23);
  EXPECT_EQ(w.Channels(), 1);
  EXPECT_EQ(w.add(first, -1), nullptr);
  EXPECT_EQ(w.Status(), -23);
  const double v = 7;
  EXPECT_EQ(w.write(1, 1, &v), 0);
  EXPECT_EQ(w.Status(), 0);
}

TEST(DatasetChannels, AddAfterAChannelOfAnyDataset) {
  Scratch s;
  wex other;
  other.create(s("o"));
  chan* src = other.add(7, chan::u3, 30)->Name("Z")->Unit("nT");
  src->scale = 3;
  wex w;
  w.create(s("x"));
  chan* same = w.add(src, -1);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->channel, 7);
  EXPECT_EQ(same->name, "Z");
  EXPECT_EQ(same->code, chan::u3);
  EXPECT_EQ(same->scale, 3.0);
  EXPECT_EQ(same->offset, 0);
  EXPECT_EQ(same->file, s("x.7"));
  chan* renumbered = w.add(src, 0);
  ASSERT_NE(renumbered, nullptr);
  EXPECT_EQ(renumbered->channel, 0);
  EXPECT_EQ(renumbered->file, s("x.0"));
  EXPECT_EQ(w.Status(), 0);
  EXPECT_EQ(src->file, s("o.7"));
  EXPECT_EQ(src->offset, 30);
  EXPECT_EQ(w.add(nullptr, 5), nullptr);
  EXPECT_EQ(w.Status(), 0);
  EXPECT_EQ(w.Channels(), 2);
}

TEST(DatasetChannels, WriteToAnUnknownChannelStopsEverything) {
  Scratch s;
  {
    wex w;
    w.create(s("x"));
    w.add(1, chan::f4, 0);
    const double v[3] = {1, 2, 3};
    ASSERT_EQ(w.write(1, 3, v), 0);
    EXPECT_EQ(w.write(9, 3, v), 2);
    EXPECT_EQ(w.Status(), 2);
    EXPECT_EQ(w.add(2, chan::f4, 0), nullptr);
    EXPECT_EQ(w.Channels(), 1);
    EXPECT_FALSE(w.remove(1));
    EXPECT_EQ(w.Channels(), 1);
    EXPECT_EQ(w.write(1, 3, v), 2);
    EXPECT_EQ(w.rewrite(1, 1, v, 0), 2);
    EXPECT_FALSE(w.close(0));
    EXPECT_FALSE(w.close(1));
    EXPECT_EQ(w.Status(), 2);
  }
  EXPECT_FALSE(s.exists("x.wex"));
  EXPECT_EQ(s.get("x.1").size(), 12u);
}

TEST(DatasetChannels, DatasetAdoptsTheChannelStatus) {
  Scratch s;
  wex w;
  w.create(s("x"));
  w.add(1, chan::f4, 0);
  w.add(2, chan::txt, 0);
  EXPECT_EQ(w.write(1, 0, nullptr), -8);
  EXPECT_EQ(w.Status(), -8);
  EXPECT_FALSE(s.exists("x.1"));
  EXPECT_NE(w.add(3, chan::f4, 0), nullptr);
  const double v[2] = {1, 2};
  EXPECT_EQ(w.rewrite(1, 2, v, -1), -13);
  EXPECT_EQ(w.rewrite(1, 1, v, 3), 0);
  EXPECT_EQ(w.write(2, 2, v), 11);
  EXPECT_EQ(w.write(1, 2, v), 11);
  EXPECT_FALSE(w.close(0));
}

TEST(DatasetChannels, RemoveKeepsOrderAndTheDataFile) {
  Scratch s;
  wex w;
  w.create(s("x"));
  w.add(1, chan::f4, 0);
  w.add(2, chan::f4, 0);
  w.add(3, chan::f4, 0);
  const double v[2] = {1, 2};
  ASSERT_EQ(w.write(2, 2, v), 0);
  EXPECT_TRUE(w.remove(2));
  ASSERT_EQ(w.Channels(), 2);
  EXPECT_EQ(w.chans[0]->Channel(), 1);
  EXPECT_EQ(w.chans[1]->Channel(), 3);
  EXPECT_EQ(w.lchan(2), -1);
  EXPECT_TRUE(s.exists("x.2"));
  EXPECT_FALSE(w.remove(9));
  EXPECT_EQ(w.Status(), -24);
  EXPECT_FALSE(w.remove(3));
  EXPECT_EQ(w.Channels(), 1);
  EXPECT_NE(w.add(4, chan::f4, 0), nullptr);
  EXPECT_EQ(w.lchan(4), 1);
  ASSERT_TRUE(w.close(0));
  iwex r(s("x"));
  ASSERT_EQ(r.Channels(), 2);
  EXPECT_EQ(r.chans[1]->Channel(), 4);
}

TEST(DatasetClose, OtherKindsWriteNothingAndKeepTheChannels) {
  struct Case {
    int kind;
    int status;
  };
  const Case cases[] = {{1, 5}, {2, 6}, {-1, 6}};
  for (const Case& c : cases) {
    Scratch s;
    {
      wex w;
      w.create(s("x"));
      w.add(1, chan::f4, 0);
      EXPECT_FALSE(w.close(c.kind)) << c.kind;
      EXPECT_EQ(w.Status(), c.status) << c.kind;
      EXPECT_EQ(w.Channels(), 1) << c.kind;
      EXPECT_FALSE(w.close(0)) << c.kind;
    }
    EXPECT_TRUE(s.empty()) << c.kind;
  }
}

TEST(DatasetClose, DescriptionThatCannotBeCreatedKeepsTheChannels) {
  Scratch s;
  {
    wex w;
    w.create(s("nodir/x"));
    w.add(1, chan::f4, 0);
    EXPECT_FALSE(w.close(0));
    EXPECT_EQ(w.Status(), 17);
    EXPECT_EQ(w.Channels(), 1);
    EXPECT_EQ(w.add(2, chan::f4, 0), nullptr);
    ASSERT_TRUE(w.create(s("ok")));
    EXPECT_EQ(w.Status(), 0);
    EXPECT_EQ(w.Channels(), 0);
  }
  EXPECT_EQ(s.get("ok.wex"), defaults("ok"));
}

TEST(DatasetClose, FullDiskUnderADataFileKeepsTheChannelsAndWritesNoDescription) {
  Scratch s;
  ASSERT_EQ(symlink("/dev/full", s("x.1").c_str()), 0);
  {
    wex w;
    w.create(s("x"));
    w.add(1, chan::f4, 0);
    w.add(2, chan::f4, 0);
    const double v[4] = {1, 2, 3, 4};
    ASSERT_EQ(w.write(1, 4, v), 0);
    EXPECT_FALSE(w.close(0));
    EXPECT_EQ(w.Status(), 14);
    EXPECT_EQ(w.Channels(), 2);
  }
  EXPECT_FALSE(s.exists("x.wex"));
}

TEST(DatasetClose, FullDiskUnderTheDescriptionFails) {
  Scratch s;
  ASSERT_EQ(symlink("/dev/full", s("x.wex").c_str()), 0);
  wex w;
  w.create(s("x"));
  w.add(1, chan::f4, 0);
  EXPECT_FALSE(w.close(0));
  EXPECT_EQ(w.Status(), 17);
  EXPECT_EQ(w.Channels(), 1);
}

TEST(DatasetOpen, StatusForEachKindOfFile) {
  struct Case {
    const char* label;
    std::string bytes;
    bool present;  // false: no description file at all
    int readStatus;
    int updateStatus;
  };
  const Case cases[] = {
      {"compressed", "#wexBZ20\n[info]\n file{d}\n[]\n", true, 5, 7},
      {"compressed identifier alone", "#wexBZ20", true, 5, 7},
      {"five bytes", "#wexT", true, 4, 4},
      {"empty file", "", true, 4, 4},
      {"other identifier", "#wexTXT1\n[info]\n file{d}\n[]\n", true, 6, 6},
      {"identifier in capitals", "#WEXTXT0\n[info]\n file{d}\n[]\n", true, 6, 6},
      {"missing file", "", false, 3, 3},
      {"text description", "#wexTXT0\n[info]\n file{d}\n[]\n", true, 0, 0},
      {"malformed description", "#wexTXT0\n[info]\n file{d}\n", true, 18, 18},
  };
  for (const Case& c : cases) {
    Scratch s;
    if (c.present) s.put("d.wex", c.bytes);
    iwex r;
    EXPECT_EQ(r.open(s("d")), c.readStatus == 0) << c.label;
    EXPECT_EQ(r.Status(), c.readStatus) << c.label;
    EXPECT_EQ(r.mode, chan::reading) << c.label;
    wex w;
    EXPECT_EQ(w.open(s("d.wex")), c.updateStatus == 0) << c.label;
    EXPECT_EQ(w.Status(), c.updateStatus) << c.label;
    EXPECT_EQ(w.mode, chan::updating) << c.label;
    iwex direct(s("d"));
    EXPECT_EQ(direct.Status(), c.readStatus) << c.label;
  }
}

TEST(DatasetOpen, FailureBeforeTheDescriptionKeepsTheFieldsAndNoChannels) {
  Scratch s;
  storeTemplate(s, "t");
  s.put("bz.wex", "#wexBZ20");
  iwex r(s("t"));
  ASSERT_EQ(r.Status(), 0);
  ASSERT_EQ(r.Channels(), 2);
  EXPECT_FALSE(r.open(s("bz")));
  EXPECT_EQ(r.Status(), 5);
  EXPECT_EQ(r.site, "Tsite");
  EXPECT_EQ(r.Channels(), 0);
  EXPECT_FALSE(r.open(s("missing")));
  EXPECT_EQ(r.Status(), 3);
  EXPECT_EQ(r.comment, "Tcomment");
}

TEST(DatasetOpen, UpdateWritesTheCurrentDatasetFirst) {
  Scratch s;
  storeTemplate(s, "b");
  wex w;
  w.create(s("a"));
  w.add(5, chan::f4, 0);
  const double v = 1;
  ASSERT_EQ(w.write(5, 1, &v), 0);
  ASSERT_TRUE(w.open(s("b")));
  EXPECT_EQ(w.path, s("b"));
  EXPECT_EQ(w.Channels(), 2);
  EXPECT_EQ(w.chans[0]->mode, chan::updating);
  iwex a(s("a"));
  ASSERT_EQ(a.Status(), 0);
  ASSERT_EQ(a.Channels(), 1);
  EXPECT_EQ(a.chans[0]->Channel(), 5);
  EXPECT_EQ(a.length, 1);
}

TEST(DatasetOpen, UpdateAfterAFailureStartsWithoutTheOldChannels) {
  Scratch s;
  storeTemplate(s, "b");
  wex w;
  w.create(s("a"));
  w.add(5, chan::f4, 0);
  w.add(6, chan::f4, 0);
  EXPECT_EQ(w.write(9, 0, nullptr), 2);
  ASSERT_TRUE(w.open(s("b")));
  EXPECT_EQ(w.Channels(), 2);
  EXPECT_EQ(w.lchan(5), -1);
  EXPECT_FALSE(s.exists("a.wex"));
}

TEST(DatasetOpen, WriteCloseReopenAndCompare) {
  Scratch s;
  {
    wex w;
    w.create(s("d"));
    w.Length(3);
    w.add(1, chan::f4, 0)->Name("F");
    w.add(2, chan::u2, 0)->Name("B");
    const double f[3] = {1.5, UNDEF::undef(), 1000};
    const double b[2] = {0, 1};
    ASSERT_EQ(w.write(1, 3, f), 0);
    ASSERT_EQ(w.write(2, 2, b), 0);
    ASSERT_TRUE(w.close(0));
    EXPECT_EQ(w.Status(), 1);
    EXPECT_EQ(w.Channels(), 0);
  }
  EXPECT_EQ(s.get("d.1"), bytes({0, 0, 0xC0, 0x3F, 0x99, 0x76, 0x16, 0x7F, 0, 0, 0x7A, 0x44}));
  EXPECT_EQ(s.get("d.2"), bytes({0xFF, 0x7F, 0x00, 0x80}));
  {
    wex w;
    ASSERT_TRUE(w.open(s("d.wex")));
    EXPECT_EQ(w.length, 3);
    ASSERT_EQ(w.Channels(), 2);
    EXPECT_EQ(w.chans[0]->name, "F");
    EXPECT_EQ(w.chans[0]->mode, chan::updating);
    const double two = 2, minus = -1;
    EXPECT_EQ(w.rewrite(1, 1, &two, 1), 0);
    EXPECT_EQ(w.write(2, 1, &minus), 0);
  }
  EXPECT_EQ(s.get("d.1"), bytes({0, 0, 0xC0, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x7A, 0x44}));
  EXPECT_EQ(s.get("d.2"), bytes({0xFF, 0x7F, 0x00, 0x80, 0xFE, 0x7F}));
  iwex r(s("d"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.mode, chan::reading);
  ASSERT_EQ(r.Channels(), 2);
  EXPECT_EQ(r.chans[0]->length, 3);
  EXPECT_EQ(r.chans[1]->length, 3);
  EXPECT_EQ(r.chans[1]->mode, chan::reading);
  EXPECT_EQ(r.chans[0]->file, s("d.1"));
}

TEST(DatasetCreate, AfterATemplateObject) {
  Scratch s;
  wex t;
  t.create(s("t"));
  t.Site("Tsite")->Latitude("la")->Comment("Tc")->Length(50)->Date(DT::date(12345));
  chan* one = t.add(1, chan::f4, 0)->Name("F")->Unit("nT");
  one->delay = DT::time(5);
  chan* two = t.add(2, chan::u2, 0)->Name("B")->Unit("uT");
  two->scale = 0.5;
  two->sensitivity = 2;
  two->base = 48000;
  two->rotation = 9;
  two->comment = "c";
  const double v[3] = {1, 2, 3};
  ASSERT_EQ(t.write(2, 3, v), 0);
  {
    wex w;
    ASSERT_TRUE(w.create(s("n"), t, true));
    EXPECT_EQ(w.mode, chan::creating);
    EXPECT_EQ(w.path, s("n"));
    EXPECT_EQ(w.length, 50);
    EXPECT_EQ(w.site, "Tsite");
    EXPECT_EQ(w.latitude, "la");
    EXPECT_EQ(w.comment, "Tc");
    EXPECT_EQ(w.date.us, 12345);
    ASSERT_EQ(w.Channels(), 2);
    for (int i = 0; i < 2; ++i) {
      const chan& c = *w.chans[i];
      const chan& o = *t.chans[i];
      EXPECT_EQ(c.channel, o.channel) << i;
      EXPECT_EQ(c.name, o.name) << i;
      EXPECT_EQ(c.unit, o.unit) << i;
      EXPECT_EQ(c.code, o.code) << i;
      EXPECT_EQ(c.scale, o.scale) << i;
      EXPECT_EQ(c.sensitivity, o.sensitivity) << i;
      EXPECT_EQ(c.base, o.base) << i;
      EXPECT_EQ(c.rotation, o.rotation) << i;
      EXPECT_EQ(c.delay.us, o.delay.us) << i;
      EXPECT_EQ(c.comment, o.comment) << i;
      EXPECT_EQ(c.offset, 0) << i;
      EXPECT_EQ(c.length, 0) << i;
      EXPECT_EQ(c.Status(), -8) << i;
      EXPECT_EQ(c.mode, chan::creating) << i;
      EXPECT_EQ(c.file, s("n." + std::to_string(i + 1))) << i;
    }
  }
  EXPECT_TRUE(s.exists("n.wex"));
  EXPECT_FALSE(s.exists("n.1"));
  EXPECT_FALSE(s.exists("n.2"));
  wex bare;
  ASSERT_TRUE(bare.create(s("m"), t, false));
  EXPECT_EQ(bare.Channels(), 0);
  EXPECT_EQ(bare.length, 50);
  EXPECT_EQ(t.Status(), 0);
  EXPECT_EQ(t.Channels(), 2);
}

TEST(DatasetCreate, AfterAStoredDatasetOnlyReadsIt) {
  Scratch s;
  storeTemplate(s, "t");
  const std::string description = s.get("t.wex"), data = s.get("t.1");
  {
    wex w;
    ASSERT_TRUE(w.create(s("n"), s("t"), true));
    EXPECT_EQ(w.path, s("n"));
    EXPECT_EQ(w.length, 6);
    EXPECT_EQ(w.site, "Tsite");
    EXPECT_EQ(w.sampling.us, 2000000);
    ASSERT_EQ(w.Channels(), 2);
    EXPECT_EQ(w.chans[1]->name, "B");
    EXPECT_EQ(w.chans[1]->base, 48000.0);
    EXPECT_EQ(w.chans[1]->offset, 0);
    EXPECT_EQ(w.chans[1]->file, s("n.2"));
    const double v = 5;
    EXPECT_EQ(w.write(2, 1, &v), 0);
    wex bare;
    ASSERT_TRUE(bare.create(s("m"), s("t.wex"), false));
    EXPECT_EQ(bare.Channels(), 0);
    EXPECT_EQ(bare.comment, "Tcomment");
  }
  EXPECT_EQ(s.get("t.wex"), description);
  EXPECT_EQ(s.get("t.1"), data);
  EXPECT_EQ(s.get("n.2").size(), 2u);
}

TEST(DatasetCreate, TemplatePathThatDoesNotOpenChangesNothing) {
  Scratch s;
  s.put("bad.wex", "#wexTXT0\n[info]\n file{other}\n[]\n");
  {
    wex fresh;
    EXPECT_FALSE(fresh.create(s("n"), s("missing"), true));
    EXPECT_EQ(fresh.Status(), 1);
  }
  {
    wex w;
    w.create(s("a"));
    w.add(1, chan::f4, 0);
    EXPECT_TRUE(w.create(s("n"), s("missing"), true));
    EXPECT_TRUE(w.create(s("n"), s("bad"), true));
    EXPECT_EQ(w.path, s("a"));
    EXPECT_EQ(w.Channels(), 1);
    EXPECT_FALSE(s.exists("a.wex"));
  }
  EXPECT_TRUE(s.exists("a.wex"));
  EXPECT_FALSE(s.exists("n.wex"));
}

TEST(DatasetCreate, RefusedAfterAFailedTemplateOrAFailedDataset) {
  Scratch s;
  storeTemplate(s, "t");
  s.put("bad.wex", "#wexTXT0\n[info]\n file{other}\n[]\n");
  iwex good(s("t")), failed(s("bad"));
  ASSERT_EQ(failed.Status(), 19);
  {
    wex w;
    EXPECT_FALSE(w.create(s("n"), failed, true));
    EXPECT_EQ(w.Status(), 16);
    EXPECT_EQ(w.mode, chan::creating);
    EXPECT_EQ(w.Channels(), 0);
    EXPECT_EQ(w.add(1, chan::f4, 0), nullptr);
  }
  {
    wex w;
    w.create(s("a"));
    w.add(1, chan::f4, 0);
    EXPECT_EQ(w.write(9, 0, nullptr), 2);
    EXPECT_FALSE(w.create(s("n"), good, true));
    EXPECT_EQ(w.Status(), 16);
  }
  {
    wex w;
    w.create(s("nodir/a"));
    EXPECT_FALSE(w.close(0));
    EXPECT_FALSE(w.create(s("n"), good, false));
    EXPECT_EQ(w.Status(), 16);
    EXPECT_TRUE(w.create(s("later")));
  }
  EXPECT_FALSE(s.exists("a.wex"));
  EXPECT_FALSE(s.exists("n.wex"));
  EXPECT_TRUE(s.exists("later.wex"));
}

TEST(DatasetCreate, FromATemplateWritesTheUsableDatasetFirst) {
  Scratch s;
  storeTemplate(s, "t");
  iwex t(s("t"));
  wex w;
  w.create(s("a"));
  ASSERT_TRUE(w.create(s("n"), t, true));
  EXPECT_TRUE(s.exists("a.wex"));
  EXPECT_EQ(w.Channels(), 2);
}

TEST(DatasetChannels, LchanSearchesFromTheLast) {
  Scratch s;
  s.put("d.wex",
        "#wexTXT0\n[info]\n file{d}\n"
        "[channel]\n channel{1}\n code{f4}\n file{d.1a}\n"
        "[channel]\n channel{2}\n code{f4}\n file{d.2}\n"
        "[channel]\n channel{1}\n code{u2}\n file{d.1b}\n[]\n");
  iwex r(s("d"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.lchan(1), 2);
  EXPECT_EQ(r.lchan(2), 1);
  EXPECT_EQ(r.lchan(3), -1);
  wex w;
  ASSERT_TRUE(w.open(s("d")));
  const double v = 1;
  EXPECT_EQ(w.write(1, 1, &v), 0);
  EXPECT_EQ(w.chans[2]->length, 1);
  EXPECT_EQ(w.chans[0]->length, 0);
  EXPECT_FALSE(s.exists("d.1a"));
}

TEST(DatasetSetters, ChainAndChangeNoStatus) {
  Scratch s;
  wex w;
  w.create(s("x"));
  w.remove(9);
  wex* same = w.Comment("c")
                  ->Site("s")
                  ->Latitude("la")
                  ->Longitude("lo")
                  ->Height("h")
                  ->Date(DT::date(7))
                  ->Sampling(DT::time(3))
                  ->Length(4);
  EXPECT_EQ(same, &w);
  EXPECT_EQ(w.Status(), -24);
  EXPECT_EQ(w.comment, "c");
  EXPECT_EQ(w.site, "s");
  EXPECT_EQ(w.latitude, "la");
  EXPECT_EQ(w.longitude, "lo");
  EXPECT_EQ(w.height, "h");
  EXPECT_EQ(w.date.us, 7);
  EXPECT_EQ(w.sampling.us, 3);
  EXPECT_EQ(w.length, 4);
}

}  // namespace
