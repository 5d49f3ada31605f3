// One visit from the door's start-up to the exit: the ANSI gate, loading,
// the main menu, the closing menu, the end-of-visit bookkeeping and the
// closing screen.
#include <string>

#include "dice/game.h"
#include "door/input.h"
#include "door/local.h"
#include "door/output.h"
#include "door/prompt.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/time_keeping.h"
#include "flow/flow.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/shared_files.h"
#include "screens/glyphs.h"
#include "screens/screens.h"
#include "store/league_files.h"
#include "store/store.h"
#include "store/visit_log.h"
#include "util/dates.h"
#include "util/helpers.h"
#include "util/lock.h"

char MenuKey(const std::function<void()>& draw, const char* keys) {
    draw();
    DoorSetColor(15, 1);
    return static_cast<char>(GetHotkey(keys));
}

void ChosenEntry(const char* word) {
    DoorPrintLn(word);
    DoorDelay(250);
}

namespace {
void ShowScoreListings(StoreVisit& store) {
    ShowHighScores(store);
    ShowHallOfFame(store.HallOfFame);
}
} // namespace

namespace {
int RunVisit(Visit& visit);
// A number beyond the range of the data files' six-byte reals (only a
// damaged file leads there) ends the visit like any run-time error, with
// the run-time error number of a floating-point overflow.
constexpr int kFloatOverflow = 205;
} // namespace

int RunDoor(const std::vector<std::string>& args, const platform::Environment& env) {
    int code = 0;
    Visit visit;
    const uint64_t started = platform::TheClock().Millis();
    try {
        DoorStartUp(args, env, CheckDoorDirectory);
        code = RunProgram(visit);
    } catch (const ProgramEnd& end) {
        code = end.ExitCode;
    }
    DoorExit();
    // A game the visit ended in the middle of is neither won nor lost.
    try {
        ReturnStake(visit.Store);
        // A visit that ended early (a hang-up, a limit, F9) wrote no
        // bulletin: when it changed the month's scores, the table is
        // built again and the bulletin shows it.
        if (code == 0 && visit.ScoresLoaded && !visit.BulletinWritten &&
            RefreshHighScores(visit.Store))
            WriteTopBulletin(visit.Store.HighScores);
    } catch (const ProgramEnd& end) {
        if (code == 0) code = end.ExitCode;
    }
    VisitFacts facts;
    facts.LocalLogon = Session.LocalLogon;
    facts.Seconds = (platform::TheClock().Millis() - started) / 1000;
    facts.Games = visit.Game.GamesDealt;
    if (visit.ScoreAtStart) facts.Points = visit.Store.Player.TotalScore - *visit.ScoreAtStart;
    WriteVisitLog(code, {Session.Node, Session.UserName}, facts);
    return code;
}

int RunProgram(Visit& visit) {
    InstallHooks();
    try {
        return RunVisit(visit);
    } catch (const Real48RangeError&) {
        SetCurrentAttr(7);
        platform::TheScreen().SetWindow(1, 23);
        ConsoleWriteLn("");
        ConsoleWriteLn("Runtime error " + std::to_string(kFloatOverflow) +
                       ": Floating point overflow (points beyond the data file's range)");
        EndProgram(kFloatOverflow);
    }
}

namespace {
int RunVisit(Visit& visit) {
    StoreVisit& store = visit.Store;
    visit.Door.DoorTitle = std::string(ProgramName) + "  " + ProgramVersion;
    if (!DirExists(DataDirectory)) {
        int rc = platform::MakeDirectory(DataDirectory);
        if (rc != 0) RunTimeError(rc, "create directory", DataDirectory);
    }
    // Others may not write there, whatever an earlier version left.
    platform::RemoveWriteForOthers(DataDirectory);
    // A change that a node which died left half done is finished, and the
    // temporary files of writes it did not finish go; those of live nodes
    // are theirs. The stake of a game whose node died goes back to its
    // player first.
    FinishLeftovers(ReturnLeftStakes);
    platform::RemoveLeftoverTemporaries(".", BulletinFileName);
    // The local keyboard is read raw: Ctrl-C and Ctrl-Break arrive as keys
    // and never stop the program, so there is nothing to switch off here.

    store.MayPlay = true;
    RequireAnsi(visit);
    if (store.MayPlay) {
        LoadAtStart(visit);
        if (store.MayPlay) {
            MainMenu(visit);
            ResetScreen();
            RecordTodayHigh(store);
        }
        ClosingMenu(visit);
        StoreMinutesLeft(store, TimeLeft());
        WritePlayer(store);
        // The bulletin shows the month's scores as the visit leaves them,
        // whether or not the caller looked at the high scores.
        RefreshHighScores(store);
        ShowBulletinNotice();
        WriteTopBulletin(store.HighScores);
        LeagueConfig league;
        StandingsPacket standings;
        if (LoadLeagueStandings(league, standings)) WriteLeagueBulletin(standings, league.Address);
        visit.BulletinWritten = true;
    }
    ClosingScreen();
    return 0;
}
} // namespace

void RequireAnsi(Visit& visit) {
    if (visit.Door.AnsiEnabled) {
        visit.Store.MayPlay = true;
        return;
    }
    visit.Store.MayPlay = false;
    ResetScreen();
    BlankLines(3);
    DoorPrintLn(
        CentreText("I'm sorry, you MUST have Ansi to play " + std::string(ProgramName) + "."));
    DoorPrintLn(CentreText("If possible, change your setup in the BBS to Ansi and"));
    DoorPrintLn(CentreText("re-enter the door"));
    BlankLines(2);
    PrintRepeated(" ", 33);
    PausePrompt();
}

void LoadAtStart(Visit& visit) {
    StoreVisit& store = visit.Store;
    store.RolloverFlag = false;
    store.Caller = {visit.Door.UserName, visit.Door.SecurityLevel, visit.Door.LocalLogon};
    LoadStats(store);
    FindOrAddPlayer(store);
    ShowDoorInfo(store.PlayerCount);
    if (store.Stats.DataVersion < 10) store.Stats.DataVersion = 10;
    if (store.Stats.TodayHighDate.Str().empty()) store.Stats.TodayHighDate = TodayDate();
    LoadHighScores(store);
    visit.ScoresLoaded = true;
    LoadHallOfFame(store);
    DrawTitleScreen();
    MonthlyRollover(store);
    PayDailyWinner(store);
    DailyPlayerCheck(store);
    visit.ScoreAtStart = store.Player.TotalScore;
    // From here on the door's time limit is the caller's own allowance.
    visit.Door.MinutesLeft = store.Player.MinutesLeftToday;
    SeedRandom();
}

void SeedRandom() {
    if (auto seed = platform::FixedSeed())
        SeedRandomWith(*seed);
    else
        SeedRandomFromClock();
}

void MainMenu(Visit& visit) {
    StoreVisit& store = visit.Store;
    LeagueConfig league;
    StandingsPacket standings;
    const bool inLeague = LoadLeagueStandings(league, standings);
    const std::string keys = std::string(store.SysopAccess ? "PHIQYS?" : "PYHIQ?") +
                             (inLeague ? "L" : "");
    for (;;) {
        switch (MenuKey([&] { DrawMainMenu(store.SysopAccess, inLeague); }, keys.c_str())) {
        case 'L':
            ChosenEntry("League");
            LoadLeagueStandings(league, standings);
            ShowLeagueStandings(standings, league.Address);
            break;
        case 'P':
            ChosenEntry("Play");
            ShowTodaysHigh(store.Stats);
            PlayGames(visit.Game, store);
            return;
        case 'Y':
            ChosenEntry("Your Info");
            ShowYourInfo(store.Player);
            break;
        case 'H':
            ChosenEntry("HighScores");
            ShowScoreListings(store);
            break;
        case 'I':
            ChosenEntry("Instrucs.");
            ShowHelp();
            break;
        case 'S':
            ChosenEntry("Sysop");
            SysopMenu(store);
            break;
        case 'Q': ChosenEntry("Quit"); return;
        default: ChosenEntry("Redraw"); break;
        }
    }
}

void ClosingMenu(Visit& visit) {
    StoreVisit& store = visit.Store;
    for (bool done = false; !done;) {
        switch (MenuKey(DrawClosingMenu, "HQY?")) {
        case 'H':
            ChosenEntry("HighScores");
            ShowScoreListings(store);
            break;
        case 'Y':
            ChosenEntry("Your Info");
            ShowYourInfo(store.Player);
            break;
        case 'Q':
            ChosenEntry("Quit");
            done = true;
            break;
        default: ChosenEntry("Menu"); break;
        }
    }
    WritePlayer(store);
}

void ClosingScreen() {
    const std::string rule(1, cp437::Horizontal);
    BlankLines(2);
    DoorSetColor(8, 0);
    PrintLnRepeated(rule, 54);
    DoorSetColor(3, 0);
    DoorPrint(std::string(ProgramName) + " ");
    DoorSetColor(11, 0);
    DoorPrint(std::string(ProgramVersion) + " ");
    DoorSetColor(3, 0);
    DoorPrintLn("by Larkspire Software");
    DoorSetColor(3, 0);
    DoorPrint("Compiled ");
    DoorSetColor(15, 0);
    DoorPrint(": ");
    DoorSetColor(11, 0);
    DoorPrintLn(BuildDate);
    DoorSetColor(8, 0);
    PrintLnRepeated(rule, 54);
    BlankLines(2);
    DoorDelay(250);
}
