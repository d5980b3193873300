// The variable directive @setv(key,value), as whole post runs.
#include "engine/setv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/directive_test_util.h"

namespace quillox {
namespace {

using testing::DirectiveTest;
using testing::Msg;
using testing::Sjis;
namespace expected = testing::expected;

// The window's values of these tests: every field distinct from what the
// cases set.
iniT WindowSettings() {
  iniT ini = testing::SmallSettings();
  ini.rs = Sjis("、。");
  ini.re = Sjis("「");
  return ini;
}

class SetvTest : public DirectiveTest {
 protected:
  SetvTest() { UseSettings(WindowSettings()); }
};

struct SetvCase {
  std::vector<std::string> input;
  void (*change)(iniT&);              // what the run leaves changed in curIni
  std::vector<std::string> messages;  // exact lines of the error file
};

void RunSetvTable(SetvTest& t, const std::vector<SetvCase>& cases) {
  for (const SetvCase& c : cases) {
    SCOPED_TRACE("input: " + testing::JoinCrLf(c.input));
    t.engine.curIni = t.engine.orgIni;  // as validation does before a job
    const testing::JobResult r = t.Run(c.input);
    iniT want = t.engine.orgIni;
    c.change(want);
    EXPECT_EQ(t.engine.curIni, want);
    EXPECT_EQ(t.engine.orgIni, WindowSettings()) << "orgIni changed";
    EXPECT_EQ(r.out, std::vector<std::string>{}) << "@setv writes no line";
    EXPECT_EQ(r.err, c.messages);
  }
}

void Unchanged(iniT&) {}

TEST_F(SetvTest, SetsNumberKeys) {
  const std::vector<SetvCase> cases = {
      {{"@setv(rp,60)"}, [](iniT& i) { i.rp = 60; }, {}},
      {{"@setv( RP , 60 )"}, [](iniT& i) { i.rp = 60; }, {}},
      {{"@setv(\trp\t,\t60\t)"}, [](iniT& i) { i.rp = 60; }, {}},
      {{"@SETV(Rp,+15)"}, [](iniT& i) { i.rp = 15; }, {}},
      {{"@setv(rpa,5)"}, [](iniT& i) { i.rpa = 5; }, {}},
      {{"@setv(rpm,-2)"}, [](iniT& i) { i.rpm = -2; }, {}},
      {{"@setv(tabs,8)"}, [](iniT& i) { i.tabs = 8; }, {}},
      {{"@setv(inds,2)"}, [](iniT& i) { i.inds = 2; }, {}},
      // No range check: values the wrapper cannot use still arrive.
      {{"@setv(tabs,0)"}, [](iniT& i) { i.tabs = 0; }, {}},
      {{"@setv(inds,-3)"}, [](iniT& i) { i.inds = -3; }, {}},
      {{"@setv(rp,2147483647)"}, [](iniT& i) { i.rp = 2147483647; }, {}},
      {{"@setv(rp,-2147483648)"}, [](iniT& i) { i.rp = -2147483647 - 1; }, {}},
      {{"@setv(rp,30)", "@setv(rp,50)"}, [](iniT& i) { i.rp = 50; }, {}},
      {{"@setv(rp,30)", "@setv(tabs,2)"},
       [](iniT& i) {
         i.rp = 30;
         i.tabs = 2;
       },
       {}},
  };
  RunSetvTable(*this, cases);
}

TEST_F(SetvTest, SetsTextKeys) {
  const std::vector<SetvCase> cases = {
      {{"@setv(refs,|)"}, [](iniT& i) { i.refs = "|"; }, {}},
      // Quotes keep the blank at the end; without them it is trimmed.
      {{"@setv(refs,\"# \")"}, [](iniT& i) { i.refs = "# "; }, {}},
      {{"@setv(refs,# )"}, [](iniT& i) { i.refs = "#"; }, {}},
      {{"@setv(refs, '# ' )"}, [](iniT& i) { i.refs = "# "; }, {}},
      {{"@setv(refs,)"}, [](iniT& i) { i.refs = ""; }, {}},
      {{"@setv(refs,\"\")"}, [](iniT& i) { i.refs = ""; }, {}},
      {{"@setv(refs,\"a,b)\")"}, [](iniT& i) { i.refs = "a,b)"; }, {}},
      {{"@setv(refs,\"a\"\"b\")"}, [](iniT& i) { i.refs = "a\"b"; }, {}},
      // One quote alone, or quotes that do not match, stay as written.
      {{"@setv(refs,\")"}, [](iniT& i) { i.refs = "\")"; }, {}},
      {{"@setv(refs,'x)"}, [](iniT& i) { i.refs = "'x"; }, {}},
      {{"@setv(refs,')"}, [](iniT& i) { i.refs = "'"; }, {}},
      // Quoted "org" is a text, not the restore word.
      {{"@setv(refs,\"org\")"}, [](iniT& i) { i.refs = "org"; }, {}},
      {{"@setv(rs," + Sjis("」）") + ")"}, [](iniT& i) { i.rs = Sjis("」）"); }, {}},
      {{"@setv(RE, " + Sjis("（") + " )"}, [](iniT& i) { i.re = Sjis("（"); }, {}},
      {{"@setv(re,)"}, [](iniT& i) { i.re = ""; }, {}},
  };
  RunSetvTable(*this, cases);
}

TEST_F(SetvTest, OrgRestoresTheWindowValue) {
  const std::vector<SetvCase> cases = {
      {{"@setv(rp,30)", "@setv(rp,org)"}, Unchanged, {}},
      {{"@setv(rp,30)", "@setv(rp, ORG )"}, Unchanged, {}},
      {{"@setv(rp,30)", "@setv(rp,50)", "@setv(rp,Org)"}, Unchanged, {}},
      {{"@setv(refs,|)", "@setv(refs,org)"}, Unchanged, {}},
      {{"@setv(rpa,9)", "@setv(rpm,9)", "@setv(rpa,org)", "@setv(rpm,org)"}, Unchanged, {}},
      {{"@setv(tabs,9)", "@setv(inds,9)", "@setv(tabs,org)", "@setv(inds,org)"}, Unchanged, {}},
      {{"@setv(rs,x)", "@setv(re,y)", "@setv(rs,org)", "@setv(re,org)"}, Unchanged, {}},
      // org restores one field only.
      {{"@setv(rp,30)", "@setv(tabs,9)", "@setv(tabs,org)"}, [](iniT& i) { i.rp = 30; }, {}},
      {{"@setv(rp,org)"}, Unchanged, {}},
  };
  RunSetvTable(*this, cases);
}

TEST_F(SetvTest, WrongCallsReportAndChangeNothing) {
  const auto at = [](int line, const std::string& m) { return Msg("TEST.MPP", line, m); };
  const std::string count = expected::SetvArgCount();
  const std::string key = expected::SetvBadKey();
  const std::vector<SetvCase> cases = {
      {{"@setv(rp,6 0)"}, Unchanged, {at(1, expected::SetvRp1())}},
      {{"@setv(rp,x)"}, Unchanged, {at(1, expected::SetvRp1())}},
      {{"@setv(rp,2147483648)"}, Unchanged, {at(1, expected::SetvRp1())}},
      {{"@setv(rp,\"org\")"}, Unchanged, {at(1, expected::SetvRp1())}},
      {{"@setv(rp,)"}, Unchanged, {at(1, expected::SetvRp1())}},
      {{"@setv(rpm,x)"}, Unchanged, {at(1, expected::SetvRp2())}},
      {{"@setv(rpa,x)"}, Unchanged, {at(1, expected::SetvRp2())}},
      {{"@setv(tabs,4.0)"}, Unchanged, {at(1, expected::SetvTabs())}},
      {{"@setv(inds,)"}, Unchanged, {at(1, expected::SetvInds())}},
      // A failed value keeps the field as the line before left it.
      {{"@setv(rp,30)", "@setv(rp,3O)"}, [](iniT& i) { i.rp = 30; }, {at(2, expected::SetvRp1())}},
      {{"@setv(org,1)"}, Unchanged, {at(1, key)}},
      {{"@setv(width,60)"}, Unchanged, {at(1, key)}},
      {{"@setv(width,org)"}, Unchanged, {at(1, key)}},
      {{"@setv(,org)"}, Unchanged, {at(1, key)}},
      {{"@setv(r p,1)"}, Unchanged, {at(1, key)}},
      {{"@setv(\"rp\",1)"}, Unchanged, {at(1, key)}},
      {{"@setv(rp)"}, Unchanged, {at(1, count)}},
      {{"@setv()"}, Unchanged, {at(1, count)}},
      {{"@setv(rp,60,1)"}, Unchanged, {at(1, count)}},
      {{"@setv(rp,60"}, [](iniT& i) { i.rp = 60; }, {}},  // no ")": still two arguments
      {{"@setv(rs,'a,b')"}, Unchanged, {at(1, count)}},
      {{"@setv(rp,org,)"}, Unchanged, {at(1, count)}},
      // One message per directive, each with its own line.
      {{"@setv(x,1)", "@setv()", "@setv(tabs,t)"},
       Unchanged,
       {at(1, key), at(2, count), at(3, expected::SetvTabs())}},
  };
  RunSetvTable(*this, cases);
}

// Only a lone token is the directive; in nopMode it is copied, not done.
TEST_F(SetvTest, OnlyLoneCallsAreCarriedOut) {
  const testing::JobResult r = Run({"@setv(rp,5) x", "@nop", "@setv(rp,6)", "@nop"});
  EXPECT_EQ(engine.curIni.rp, WindowSettings().rp);
  EXPECT_EQ(r.out, (std::vector<std::string>{"@setv(rp,5) x", "@setv(rp,6)"}));
  EXPECT_EQ(r.err, std::vector<std::string>{});
}

// The changes reach what is formatted after them.
TEST_F(SetvTest, ChangesAreInForceForTheFollowingLines) {
  const testing::JobResult r = Run({
      "@setv(rp,60)",
      "@sep",
      "@setv(rp,org)",
      "@sep",
      "@setv(inds,2)",
      "@i+",
      "@sep",
      "@i-",
      "@setv(refs,\"# \")",
      "@~2",
      "quoted",
      "@~0",
      "@setv(tabs,8)",
      "a\tb",
  });
  EXPECT_EQ(r.out, (std::vector<std::string>{
                       std::string(60, '-'),
                       std::string(20, '-'),
                       "  " + std::string(18, '-'),
                       "# # quoted",
                       "a       b",
                   }));
  EXPECT_EQ(r.err, std::vector<std::string>{});
}

// What one job sets is gone in the next: validation copies orgIni to
// curIni before each job, and nothing of the first job's changes remains.
TEST_F(SetvTest, ChangesNeverReachTheNextJob) {
  engine.curIni = engine.orgIni;
  const testing::JobResult first = Run({"@setv(rp,30)", "@setv(refs,|)", "@sep"});
  EXPECT_EQ(first.out, std::vector<std::string>{std::string(30, '-')});
  // The changes stay in curIni after the run, until validation.
  EXPECT_EQ(engine.curIni.rp, 30);
  EXPECT_EQ(engine.orgIni, WindowSettings());

  engine.curIni = engine.orgIni;
  const testing::JobResult second = Run({"@sep", "@~1", "text"});
  EXPECT_EQ(second.out, (std::vector<std::string>{std::string(20, '-'), ">text"}));
  EXPECT_EQ(second.err, std::vector<std::string>{});
}

}  // namespace
}  // namespace quillox
