// The tables generated from app/ against the figures of the whole application: how many variable
// records of each type and kind, sheets, pieces, service entries, tunables, user-block instances
// and pin mappings, and how large each value array is.
//
// Each figure is checked as "the application's figure plus the difference that still stands",
// with the reason beside every difference that is not 0. A change that closes a difference, or
// opens a new one, fails here until the row says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/appcode.h"
#include "data/vartables.h"
#include "tests/support/figures.h"

namespace {

using figures::expectFigures;

// Finds a sheet by an exact, case-sensitive match of its name in a linear scan and returns its
// index in _dbug_hdr, or -1 when no sheet has that name. lastDiagramRecord indexes the table with
// the result directly, so _SYS_VARS has to be present.
int sheetIndex(const char* name) {
  // The scan leaves out records 0 and numDbugHdr - 1, the bookends, whose name is empty and whose
  // range does not describe a sheet.
  for (int s = 1; s < numDbugHdr - 1; ++s)
    if (std::strcmp(_dbug_hdr[s].name, name) == 0) return s;
  // SheetOrderRangesAndInstanceSheets relies on -1 to show that no instance sheet follows the last
  // one.
  return -1;
}

// The records of the diagram's sheets: all but the empty ones and the system information.
int lastDiagramRecord() { return _dbug_hdr[sheetIndex("_SYS_VARS")].first - 1; }

// Reasons of the differences that stand. Part of the surplus of plain records is located: blocks
// kept for a fault the application's own logic would show, and the carried values of the actuator
// statistics; the rest is not.
constexpr const char* kNamedSurplus =
    "located below by type; the rest not located";
// The located and unlocated parts must add up to the difference in the "B plain" row: 315 + 14 =
// 329. Nothing computes the numbers in this text, so a change that adds or removes a boolean needs
// the row, the total here and the item that explains it edited together.
constexpr const char* kBoolSurplus =
    "315 located: the ALM flags of the actuator statistics' carried values (5 a unit), the flag and the ALM "
    "of the block that moves each odometer total into its carried part once it is large, as a float32 total "
    "of millions of percent drops slow travel (4 a unit), the group-2 stall "
    "check (its NOT of group 0 gathering shared with group 1's) and refused-answer flag of each RX4 unit "
    "(3 a unit), the group-1 stall check of each RX4 unit, which counts while group 0 is not gathering, as "
    "group 2's does, so that a unit coming up late is not alarmed while group 0 walks (1 a unit), the "
    "zero-scale hold of the five entered "
    "set points (4 each), the valve check's start delay (4), the zero-span tests of the actuator "
    "offset (4), the OR of a second or third idle, which conflicts with the idle/rated sequence (1), "
    "the NOR of the trip-and-throttle valve's two analog demands, as its relays-only flag must not "
    "count the relays as a demand (1), the raise-while-forcing AND of the four RX4 demand-force blocks "
    "and of the two actuator channels, as a raise standing when forcing ends must not hold the set point "
    "at the forced value (1 a block), the OR that has the run-hour totals take their base at a "
    "reset or through the power-up pulse, not at a capture (1), the ALM of the periodic save's "
    "restart value (1), the go pulse held one pass longer, its NOT and the AND of each manual ramp that "
    "count its arrival only from the second pass after the go pulse, as the arrival flag of the last "
    "go-to must not cancel the next (3 a ramp), and the on-delay of the auxiliary PID's learn "
    "window, which must reach the 20 ms PID after the movement limits sampled as the window opens (1), "
    "the flag of the edge in force of each discrete input, as only a captured edge may stamp its "
    "trip (1 an input), the blink clock's on-delay held one pass with the NOR it drops, so that the "
    "lamp's pulse re-arms after either phase was 0 (2), the zero-width test of each controller "
    "deadband, as a width of 0 gives no ramp-in rate and a band in force must still leave (2 a deadband), "
    "the NOT of the start sheet's run command of the last 80 ms pass, as the 160 ms copy lags and "
    "the start-inhibit list must be live from the first pass and again in the pass after a stop (1), "
    "the e-stop button's mask lifted while its own trip is latched, as a reset must find a held "
    "button and keep that trip, and the OR that lifts it also while a reset is given, as a reset that "
    "empties the list of another trip must find a button held since it was pressed (2), the OR "
    "that also clears the trip-and-throttle valve's full-open raise of the full-arc start at a "
    "shutdown, as a trip while the valve still opens must not leave the raise standing for the next "
    "start (1), and the flag "
    "that each discrete input's reported edge was read healthy, held while the input trips, and the "
    "gate it closes on the edge, as an edge a frame read healthy (a blip between frames) may not stamp "
    "a later trip (2 an input), and the gate of the demonstration's reset, as a unit tripped after the "
    "simulation has ended must stay tripped (1), and the kW fault held on past the link-fault delay of "
    "each peer-unit link, as the kW still reads the delay's 0 until the link's reply, or on the "
    "generator-set link a later poll's, is decoded (1 a link), and the KB-7's kW fault held from its "
    "message's time-out until a message with the kW code has come and the 160 ms frame has published "
    "it, as the first messages after a time-out may carry other codes and leave the kW at 0: the code "
    "test (3), the kW message, the unit-unused NOT, the wait and its 160 ms copy (7), and the filter restart of each analog input "
    "channel with the fault it reads and the fault it leaves for the next pass, as a channel's filters must "
    "start at its first true value in the pass its fault clears (a remote node heard again, a repaired loop "
    "reset), not read out what they were fed while it was faulted (3 a channel), the fault of each analog "
    "function as its events take it, a remote node input's included, as an event on a function a remote "
    "input serves must be held off while that input has failed (40), and the remote extraction demand's "
    "option without an input assigned to it, which disables remote as a failed input does, as remote must "
    "not take the unassigned input's 0 as its target: the input-unused NOT and the AND (2), the fixed "
    "power-up pulse and its OR with the tunable override, as the trips and alarms that compare against the "
    "slower groups' values must stay held until those have reached the 10 ms group, however short the "
    "override is set (2), the fixed pulse of the power-up trip's length and its OR with that trip's "
    "tunable pulse, as the speed probes' standstill override arrives from the slowest group later than a "
    "short pulse lasts (2), the AND that lets the start temperatures hold a start only with the "
    "automatic sequence, the one start whose configuration checks ask for their inputs (1), and the fixed "
    "pulse and its OR that hold the shutdown-list reset override and the generator-breaker opening pulse for "
    "at least 40 ms, as their 40 ms readers can fall between a shorter pulse's passes (2 each); 14 not located";
// Read with the "A plain" row, 183 located and 32 not located make its 215. An item with a rate,
// such as 7 a unit, grows with the number of units, so its share of the 183 changes when a unit is
// added.
constexpr const char* kRealSurplus =
    "183 located: the carried mileage and hours of the actuator statistics (7 a unit), the travel of the pass "
    "that each odometer total restarts from when it moves into its carried part (2 a unit), the offset shares "
    "of a zero actuator span (2), the unsigned windows of the seven remote set points (7), the bases of "
    "the three run-hour totals, held from one reset to the next (3), the periodic save's restart value, "
    "0 for a period of 1 h or less (1), the speed simulator's valve demand held at the curve's last abscissa, as "
    "the curve carries its last segment on beyond it (1), the Modbus speed set point and the five Modbus "
    "entered set points clamped into their sampled tunable's range before the changed test, as a value "
    "beyond it would never match its sample again (1 each), the simulation hold of each valve demand "
    "sent out by an analog output, a DRX or an RX4 unit, as the simulated loop must not move the "
    "plant's valves (1 an output, controller or unit), and the kW fault's hold after each peer-unit "
    "link's fault delay, the link's time-out and two passes, as a reply coming as late as the time-out "
    "is still good (1 a link), the lower bound of the cascade PID's feedback, as the range can be empty for "
    "the first passes after a start (1), the KB-7's kW divided into MW and switched on the MW selection, as "
    "the other peer links' kW are, so that its range check and the kW source are in the unit of the maximum "
    "load (2), the upper range of each RTD channel in degrees F and in the selected unit, as the "
    "channel's events compare their levels with the value in that unit (2 a channel), and the "
    "pressure-compensation curve's end beyond each end point held at least the next float above it, as from "
    "2048 up the point plus its nudge rounds back to the point (3 an end), the larger and the smaller "
    "end of each controller analog input's range and the larger end of each remote node input's, as a range "
    "may be given the other way round and its readers take its top and bottom (2 a controller input, 1 a "
    "remote input), the generator load's range by its source for the cascade and auxiliary loops, as a "
    "peer link's kW has no analog input's range and takes 0 .. the maximum load (2), and the range top of "
    "each analog function as its events take it, a remote node input's included, as an event on a function "
    "a remote input serves caps its levels at that input's range, not at 0 (40), the time of the fixed "
    "power-up pulse (1) and of the fixed pulse of the power-up trip's length (1), and the shutdown warm-up "
    "speed check's hysteresis held no wider than the warm-up speed limit, as a limit below the fixed "
    "hysteresis would never let the warm-up on (1); 32 not located";
// Accounts for the whole difference of the "T plain" row, one record for each of 20 discrete
// inputs.
constexpr const char* kTimeSurplus =
    "20 located: the trip stamp of each discrete input, its edge time or, with none captured, the time of "
    "day (1 an input)";
constexpr const char* kIntSurplus =
    "13 located: the valve functions of the two actuator channels (a readout function is no valve), once "
    "for the configuration checks and once for the forcing outputs (2 each), the "
    "seconds left of each manual ramp's go pulse held one pass longer (1 a ramp) and the seconds left of the "
    "auxiliary learn window's on-delay (1) and of the kW fault held on past each peer-unit link's fault "
    "delay (1 a link), of the fixed power-up pulse (1), of the fixed pulse of the power-up trip's length (1) "
    "and of the 40 ms fixed pulses of the shutdown-list reset override and of the generator-breaker opening "
    "(1 each); 3 not "
    "located: the three CAN port blocks' VERSION words are named, so as many integer records elsewhere are not";
// Every diagram record has one entry after the first group, so the record surplus stands here too.
constexpr const char* kServiceSurplus =
    "the surplus of diagram records (+571, located above by type), less the other 23 plain entries of the "
    "first group (55 with the 29 of MPU.TURB_SPD.A_NAME, the 2 of CNFG_ACT.ACT_FORCE_RATE.SAMP_TUNE and "
    "CNFG_DRIVER.DRIVER_DMDS.OUT_4), whose rule the application does not give";
// Explains a negative difference: 96 - 37 leaves 59 records whose rate group is "_RNone".
constexpr const char* kNoGroupShortfall =
    "ours are every field the application names of its port blocks (device numbers, status words and fault "
    "flags of the TCP, UDP and serial ports, the serial port's settings, the CAN ports' versions) and the "
    "system-information block's words; the other fields of those blocks are not named";
// Explains the pin-mapping row, where 3874 - 318 leaves 3556 mappings expected in the generated
// table.
constexpr const char* kPinShortfall =
    "the wired inputs of the channel, event, optimiser-status, deadband, valve-function-count, map-display "
    "and bit-rate-search blocks and of the custom function bodies are no pins (no variable inside holds "
    "them), nor is the node-function pin of RX4 units 1-4, which they wire themselves; the pins the RX4 "
    "unit block has beyond its 127 (its largest instance has 144) are not located";

// Classifies each diagram record by type and kind in one pass, then compares the table of counts
// with the application's figures. The differences by type must add up to the one for diagram
// records: 329 - 5 + 215 - 2 + 16 + 20 - 2 = 571. A change to one type's row therefore has to
// change the two record totals as well.
TEST(GeneratedCounts, VariableRecordsByTypeAndKind) {
  // The position of a letter here is its row in count, and the figures below read those rows by
  // number: 0 for B, 1 for A, 2 for I, 3 for U, 4 for T, 5 for C. Reordering this list without the
  // figures would compare one type with another's count.
  const char types[] = {kTypeBool, kTypeReal, kTypeInt, kTypeUnsigned, kTypeTime, kTypeString};
  // The position here is the column of count: 0 plain, 1 tunable, 2 tunable with a side effect.
  const char kinds[] = {kKindPlain, kKindTunable, kKindTunableSideEffect};
  long count[6][3] = {};
  long noGroup = 0;
  // Record 0 is the empty bookend, so counting starts at 1 and the last index is also the number
  // of diagram records. That is why the "diagram records" row can use lastDiagramRecord() as a
  // count.
  for (int r = 1; r <= lastDiagramRecord(); ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    const int t = static_cast<int>(std::strchr(types, v.type) - types);
    const int k = static_cast<int>(std::strchr(kinds, v.kind) - kinds);
    ASSERT_TRUE(v.type != 0 && std::strchr(types, v.type) && std::strchr(kinds, v.kind)) << r;
    ++count[t][k];
    // The comparison yields 0 or 1, so the sum is the number of records marked as belonging to no
    // rate group. These records are still counted under their type and kind.
    noGroup += std::strcmp(v.rateGroup, "_RNone") == 0;
  }
  // The minimum starts at the size of the whole variable table and the maximum at 0, so the first
  // sheet measured replaces both.
  int smallestSheet = numDbugVar, largestSheet = 0;
  // Stops before _SYS_VARS, so the two system sheets cannot become the smallest or the largest
  // sheet.
  for (int s = 1; s < sheetIndex("_SYS_VARS"); ++s) {
    // Both ends of a sheet's range belong to it, hence the + 1: a sheet with first equal to last
    // holds one variable, which is the smallest size expected below.
    smallestSheet = std::min(smallestSheet, _dbug_hdr[s].last - _dbug_hdr[s].first + 1);
    largestSheet = std::max(largestSheet, _dbug_hdr[s].last - _dbug_hdr[s].first + 1);
  }
  // A row gives the label, our count, the application's figure, the difference that stands and its
  // reason. "B plain", for example, passes at 24758 + 329 = 25087. Where a type should have no
  // tunables, some rows add columns 1 and 2, which can give 0 only when both are 0.
  expectFigures({
      {"variable records", numDbugVar, 50941, 571, kNamedSurplus},
      {"diagram records", lastDiagramRecord(), 50880, 571, kNamedSurplus},
      {"B plain", count[0][0], 24758, 329, kBoolSurplus},
      {"B tunable", count[0][1], 2315, -5, "boolean tunables the sheets make constants or leave out (not yet located)"},
      {"B tunable, side effect", count[0][2], 356, 0, ""},
      {"A plain", count[1][0], 9580, 215, kRealSurplus},
      {"A tunable", count[1][1], 2256, -2, "real tunables the sheets make constants or leave out (not yet located)"},
      {"A tunable, side effect", count[1][2], 17, 0, ""},
      {"I plain", count[2][0], 7616, 16, kIntSurplus},
      {"I tunable", count[2][1], 1253, 0, ""},
      {"I tunable, side effect", count[2][2], 0, 0, ""},
      {"U plain", count[3][0], 8, 0, ""},
      {"U tunable", count[3][1] + count[3][2], 0, 0, ""},
      {"T plain", count[4][0], 1484, 20, kTimeSurplus},
      {"T tunable", count[4][1] + count[4][2], 0, 0, ""},
      {"C plain", count[5][0], 892, -2, "string outputs not yet located"},
      {"C tunable", count[5][1], 345, 0, ""},
      {"C tunable, side effect", count[5][2], 0, 0, ""},
      {"records no group computes", noGroup, 96, -37, kNoGroupShortfall},
      {"variables of the smallest sheet", smallestSheet, 1, 0, ""},
      {"variables of the largest sheet", largestSheet, 2372, 4,
       "the largest is an RX4 unit's: its group-2 stall check (2), refused-answer flag and group-1 stall check "
       "(see B plain)"},
  });
}

// Compares table lengths that the generated code declares. They tie in with the counts by type:
// the 2273 real tunables are the 2256 plain "A tunable" records plus the 17 with a side effect,
// and both views are short by the same 2.
TEST(GeneratedCounts, SheetsPiecesServiceEntriesTunablesAndInstances) {
  int percentMappings = 0;
  // A mapping whose text begins with '%' belongs to an ordinary block rather than to a user block,
  // and the comparison adds 1 for each of these.
  for (int m = 0; m < numUserBlockOutputMappings; ++m) percentMappings += UserBlockOutputMappings[m][0] == '%';
  // The 511 sheet records include the two empty bookends, so sheets occupy indices 1 to 509, with
  // _SYS_VARS at 508 and _APP_VARS at 509. The service entries carry the 571 surplus records less
  // 23 plain entries, which gives 50956 + 548 = 51504.
  expectFigures({
      {"sheet records", numDbugHdr, 511, 0, ""},
      {"pieces of the 10 ms group", _rg_piece_count[0], 75, 0, ""},
      {"pieces of the 20 ms group", _rg_piece_count[1], 31, 0, ""},
      {"pieces of the 40 ms group", _rg_piece_count[2], 22, 0, ""},
      {"pieces of the 80 ms group", _rg_piece_count[3], 69, 0, ""},
      {"pieces of the 160 ms group", _rg_piece_count[4], 237, 0, ""},
      {"service entries", numHmiData, 50956, 571 - 23, kServiceSurplus},
      {"real tunables", _numEEATUNE, 2273, -2, "real tunables not yet located"},
      {"integer tunables", _numEEITUNES, 1253, 0, ""},
      {"timer tunables", _numEETTUNES, 0, 0, ""},
      {"sampled real tunables", num_samp_tunes, 324, 0, ""},
      {"user-block instances", numUserBlockNames, 177, 0, ""},
      {"pin mappings", numUserBlockOutputMappings, 3874, -318, kPinShortfall},
      {"pin mappings of ordinary blocks", percentMappings, 5, 0, ""},
  });
}

// The first group of the service table: sorted by name, ahead of the variables in table order.
// Which tunables the application lists there is not given; ours lists every one, so that a tool
// finds each tunable by name in the sorted group.
TEST(GeneratedCounts, FirstGroupOfTheServiceTable) {
  // Nothing marks where the first group ends, so it is found as the longest run of names in
  // ascending byte order from entry 0. Equal names stay in the run because the comparison is <=.
  // This relies on the first entry after the group sorting below the group's last name; otherwise
  // the run would reach into the variables that follow.
  int end = 1;
  while (end < numHmiData && std::strcmp(HmiDataName[end - 1], HmiDataName[end]) <= 0) ++end;
  // An entry of the group adds to one of these six counters, so they should add up to end. The
  // application's figures do: 1011 + 914 + 457 + 285 + 352 + 55 = 3074, and the differences do as
  // well: 1243 + 1396 + 796 + 60 + 21 - 23 = 3493.
  long real = 0, boolean = 0, integer = 0, text = 0, sideEffect = 0, plain = 0;
  for (int e = 0; e < end; ++e) {
    const HmiDataVal& v = HmiDataVals[e];
    // Flag 1 is tested before the type, so boolean and real tunables with a side effect share one
    // count. Its expected 352 + 21 = 373 equals the 356 boolean and 17 real ones counted from the
    // variable records.
    if (v.serviceFlags == 1) {
      ++sideEffect;
    } else if (v.serviceFlags != 4 && v.serviceFlags != 5) {
      // Flags other than 1, 4 and 5 make an entry plain, whatever its type. The expected number is
      // 55 - 23 = 32.
      ++plain;
    } else {
      // The type is compared with one code per counter, so at most one of these four lines adds 1.
      // A tunable with a type outside the four would be missing from the counters while still
      // counting in end, and the rows would no longer add up.
      real += v.serviceType == 0x02;
      boolean += v.serviceType == 0x01;
      integer += v.serviceType == 0x04;
      text += v.serviceType == 0x10;
    }
  }
  // The expected count of each type equals the tunables found among the variable records: 1011 +
  // 1243 = 2254 real ones is 2256 - 2, and 914 + 1396 = 2310 boolean ones is 2315 - 5. Closing one
  // of those shortfalls therefore changes the row here too.
  constexpr const char* kEveryTunable =
      "every tunable of that type is listed (the figures above less their shortfalls); the application lists only some";
  // The total row is derived from the rows below it, so a new tunable of a listed type raises both
  // its own difference and the 3493.
  expectFigures({
      {"first group entries", end, 3074, 3493, "every tunable is listed, and 23 plain entries are not (see service entries)"},
      {"first group real tunables", real, 1011, 1243, kEveryTunable},
      {"first group boolean tunables", boolean, 914, 1396, kEveryTunable},
      {"first group integer tunables", integer, 457, 796, kEveryTunable},
      {"first group string tunables", text, 285, 60, kEveryTunable},
      {"first group tunables with a side effect", sideEffect, 352, 21, kEveryTunable},
      {"first group plain entries", plain, 55, -23,
       "the application names 32 of them (MPU.TURB_SPD.A_NAME 29 times, CNFG_ACT.ACT_FORCE_RATE.SAMP_TUNE twice, "
       "CNFG_DRIVER.DRIVER_DMDS.OUT_4), not the other 23"},
  });
}

// The ranges the application names with their number of tunables.
TEST(GeneratedCounts, TunableRangesTheApplicationCounts) {
  // Both limits must match exactly for a tunable to count, so one with only its minimum or only
  // its maximum in common is left out.
  long thousandths = 0, unbounded = 0, twoHundreds = 0;
  for (int k = 0; k < _numEEATUNE; ++k) {
    // The f suffix matters: 0.001 has no exact binary form, so a float limit compared with the
    // double 0.001 would not be equal, while the float literal rounds to the same value.
    thousandths += _an_tune[k].minimum == 0.001f && _an_tune[k].maximum == 10000.0f;
    unbounded += _an_tune[k].minimum == -1e38f && _an_tune[k].maximum == 1e38f;
  }
  // Integer tunables have their own table and length, hence a second loop.
  for (int k = 0; k < _numEEITUNES; ++k) twoHundreds += _int_tune[k].minimum == -200 && _int_tune[k].maximum == 200;
  expectFigures({
      {"real tunables 0.001 .. 10,000", thousandths, 249, 0, ""},
      {"real tunables -1e38 .. 1e38", unbounded, 217, -1, "an unbounded real tunable not yet located"},
      {"integer tunables -200 .. 200", twoHundreds, 266, 0, ""},
  });
}

// Compares the lengths of the five value arrays with the application's. A difference here is a net
// one: added blocks push the count up while constants folded into the code pull it down. For mr_b
// the result is 34981 - 1250 = 33731 words.
TEST(GeneratedCounts, ValueArrays) {
  // Every block type's hidden words follow its own description; what is left is the constants
  // wired to inputs, which the application may keep as words or fold into the code, and the
  // descriptions do not say which of them it keeps (the named surplus above sits in these arrays
  // too). The time words short are not located.
  constexpr const char* kHidden = "constants folded into the code where the application may keep words";
  // Kept apart from kHidden because the missing time words are not put down to folded constants.
  constexpr const char* kTimes = "not located; the trend log keeps its state in the log task, a likely source";
  // A block added to a sheet can change several of these rows at once, since its hidden words
  // count here as well as its named outputs.
  expectFigures({
      {"mr_b", NUM_mr_b, 34981, -1250, kHidden},
      {"mr_r", NUM_mr_r, 15543, -503, kHidden},
      {"mr_i", NUM_mr_i, 9669, -111, kHidden},
      {"mr_t", NUM_mr_t, 1618, -65, kTimes},
      {"mr_c", NUM_mr_c, 1239, -4, kHidden},
  });
}

// The orders the readers rely on: the sheets in byte order with the system sheets last, ranges
// that cover every record once, the user-block sheets _ub1 .. _ub177, and the empty bookends.
TEST(GeneratedCounts, SheetOrderRangesAndInstanceSheets) {
  // The first and last variable records are empty, with no type and no address. Loops over real
  // records therefore run from 1 to numDbugVar - 2.
  for (int r : {0, numDbugVar - 1}) {
    EXPECT_EQ(_dbug_var[r].type, 0);
    EXPECT_EQ(_dbug_var[r].address, nullptr);
  }
  // In the bookends of the sheet table, last holds the number of real sheets, not the end of a
  // record range. With 511 sheet records it is 509, the index of _APP_VARS.
  for (int h : {0, numDbugHdr - 1}) {
    EXPECT_EQ(_dbug_hdr[h].first, 0);
    EXPECT_EQ(_dbug_hdr[h].last, numDbugHdr - 2);
    EXPECT_STREQ(_dbug_hdr[h].name, "");
  }
  // lastDiagramRecord takes whatever precedes _SYS_VARS as the diagram's records, so this position
  // is what keeps system variables out of the counts by type.
  EXPECT_STREQ(_dbug_hdr[numDbugHdr - 3].name, "_SYS_VARS");
  EXPECT_STREQ(_dbug_hdr[numDbugHdr - 2].name, "_APP_VARS");
  // next is the record at which the coming sheet has to start. It begins at 1, after the empty
  // record.
  int next = 1;
  for (int s = 1; s < numDbugHdr - 1; ++s) {
    // Sheet 1 has only a bookend before it, and the system sheets are left out because they break
    // the order on purpose: in ASCII 'S' sorts before 'u', so _SYS_VARS would belong ahead of the
    // _ub sheets. The comparison is strict, so a repeated sheet name fails as well.
    if (s > 1 && s < numDbugHdr - 3) {
      EXPECT_LT(std::strcmp(_dbug_hdr[s - 1].name, _dbug_hdr[s].name), 0) << _dbug_hdr[s].name;
    }
    // A sheet that starts later than next leaves records that belong to no sheet, and one that
    // starts earlier shares records with the sheet before it.
    EXPECT_EQ(_dbug_hdr[s].first, next) << _dbug_hdr[s].name;
    // Refuses an empty or reversed range, so a sheet holds at least one variable.
    EXPECT_GE(_dbug_hdr[s].last, _dbug_hdr[s].first) << _dbug_hdr[s].name;
    // Taken from this sheet's own end, so one wrong range is reported where it occurs and does not
    // make the following sheets fail too.
    next = _dbug_hdr[s].last + 1;
  }
  // After the last sheet, next must point at the closing empty record. With 50941 + 571 = 51512
  // records that is index 51511.
  EXPECT_EQ(next, numDbugVar - 1);
  // Instance numbers start at 1 and the sheets are looked up by name, because byte order is not
  // numeric order: _ub10 sorts ahead of _ub2, so a sheet's index does not give its instance
  // number.
  for (int n = 1; n <= numUserBlockNames; ++n)
    EXPECT_GE(sheetIndex(("_ub" + std::to_string(n)).c_str()), 0) << n;
  // With 177 instances, _ub178 must not exist, so the numbering ends exactly at the length of the
  // name table.
  EXPECT_EQ(sheetIndex(("_ub" + std::to_string(numUserBlockNames + 1)).c_str()), -1);
  int outOfOrder = 0;
  // Counts neighbouring pairs that do not rise strictly, so two equal names would count too. The
  // three expected breaks come from instance numbers that are fixed by a list instead of by
  // sorting.
  for (int n = 1; n < numUserBlockNames; ++n) outOfOrder += std::strcmp(UserBlockNames[n - 1], UserBlockNames[n]) >= 0;
  // The instance numbers given for the custom function blocks and the actuator units
  // (_ub154 CLVN_VIB.WIZ_VIB_ENA, _ub159 DRX11.DRVR_OUTS, _ub164 RX4_DATA.UNIT1) break the byte order.
  expectFigures({{"instance names out of byte order", outOfOrder, 0, 3,
                  "app/userblock_numbers.list keeps the numbers the instances are known by"}});
  // UserBlockNames starts at 0, so element 65 is instance 66 and the block nested in it is
  // instance 67.
  EXPECT_STREQ(UserBlockNames[65], "IFACE_KB7.KB7_UB");
  EXPECT_STREQ(UserBlockNames[66], "IFACE_KB7.KB7_UB.KB7_DATA");  // nested in instance 66
}

// The slots each mover writes, by array: the movers are called one at a time with every value
// array holding nonzero values and the exchange arrays cleared, and the slots left nonzero are its
// copies (each slot has exactly one copy in one mover).
constexpr int kExchangeColumns = 8;
// Shared by movers and slot rows whose differences have no located part.
constexpr const char* kCrossings =
    "not located: a value crosses to each group that has a block reading it, so these follow the groups of "
    "readers and sources that differ from the application's";
// The -7 booleans up of _R80_R160 is a net figure: one located copy more than the application has
// and eight fewer that are not located.
constexpr const char* kRemoteNoInput =
    "1 boolean up located: the remote extraction demand's option without its input, taken in the 160 ms "
    "group and read by the 80 ms remote disable; the rest not located: a value crosses to each group that "
    "has a block reading it, so these follow the groups of readers and sources that differ from the "
    "application's";
// Explains the -25 of the up_b slots. The located parts are -19 and +1 in _R10_R160 and +1 in each
// of _R20_R40, _R20_R160 and _R80_R160, together -15, which leaves -10 not located.
constexpr const char* kTripEdges =
    "19 booleans up of _R10_R160 located: the trip-edge selection of discrete inputs 2 .. 20 reads each "
    "channel's inversion in force, which the 10 ms group reads already, not the requested one; 1 beyond "
    "the figure of _R10_R160 located: actuator unit 9's lost CAN demand counts while the valve is driven "
    "over CAN, not while its analog demand 1 is configured; 1 of _R20_R40 located: the auxiliary PID's "
    "learn window, delayed in the 40 ms group; 1 of _R20_R160 located: the KB-7's kW wait, copied in the "
    "frame that publishes the unit's kW; 1 of _R80_R160 located: the remote extraction demand's option "
    "without its input, read by the 80 ms remote disable; the rest not located";
// Goes with the _R20_R160 row: of its 2 booleans up one is located, while its 16 reals up are
// located in full.
constexpr const char* kKb7KwWait =
    "1 boolean down and 1 up located: the KB-7's kW wait, copied in the 160 ms frame that publishes the "
    "unit's kW and read back by its 20 ms kW fault, so that the fault ends with the kW in place; 16 reals up "
    "located: the top of each remote node input's range, taken in the 160 ms group and read by its 20 ms "
    "event; the rest not located: a value crosses to each group that has a block reading it, so these "
    "follow the groups of readers and sources that differ from the application's";
// Goes with the _R20_R40 row, whose two differences are one boolean in each direction.
constexpr const char* kDelayedAuxWindow =
    "1 boolean up located: the auxiliary PID's learn window, delayed in the 40 ms group so that it reaches "
    "the 20 ms PID after the movement limits sampled as the window opens; 1 boolean down not located: a "
    "value crosses to each group that has a block reading it, so these follow the groups of readers and "
    "sources that differ from the application's";
// Accounts for the single extra boolean down in _R10_R40.
constexpr const char* kPowerUpHold =
    "1 boolean down located: the power-up override with its fixed minimum, which the overspeed and "
    "linearization-curve alarms read beside the tunable override the other alarms read";
// Accounts for both differences of _R10_R80: 5 booleans down and the -1 boolean up.
constexpr const char* kGroupZero =
    "5 booleans down located: the group-2 stall check of each RX4 unit counts from the end of group 0, so "
    "its 80 ms part reads the 10 ms GRP0_NOT_GATH, which group 1's check shares (a unit coming up late would be "
    "alarmed otherwise); booleans "
    "up: network A's reset pulse and the open-wire test's two requests, held for the 10 ms group, count here; "
    "the one short not located";
// The copies that the runtime reads (`held` in the sheets) count with the blocks' copies: the CAN
// networks' bit-rate codes and reset pulses, the open-wire test's requests (network C's bit-rate
// code is one of _R20_R160's integers up); the actuator units' node ids share the copy that their
// 10 ms blocks read already.
constexpr const char* kTripEdgesAndHeldBitRate =
    "booleans up: 19 located, the trip-edge selection of discrete inputs 2 .. 20 reads each channel's inversion "
    "in force, which the 10 ms group reads already, not the requested one, and 1 beyond the figure located, "
    "actuator unit 9's lost CAN demand counts while the valve is driven over CAN, not while its analog demand 1 "
    "is configured; integers up: one copy of ours beyond the figure not located (network A's bit-rate code, "
    "which its set-up reads as held for the 10 ms group, counts here); reals down and up not located";
// Goes with _R20_R80, where one boolean fewer goes down and one more goes up.
constexpr const char* kHeldResetPulse =
    "booleans up: one copy of ours beyond the figure not located (network C's reset pulse, which its "
    "supervision reads as held for the 20 ms group, counts here); booleans down not located";
// Column order is booleans, integers, reals, times and strings down, then booleans, integers and
// reals up. slotsByColumn, copiesOf and the figures in movers must keep this same order, since
// they are matched by position alone.
constexpr const char* kColumns[kExchangeColumns] = {"booleans down", "integers down", "reals down", "times down",
                                                    "strings down",  "booleans up",   "integers up", "reals up"};

// Counts the slots that differ from a zero value in at least one byte. Comparing bytes lets one
// template serve words, floats, times and texts without an equality operator for each type.
template <typename T>
long nonzeroSlots(const T* slots, std::int32_t count) {
  // Empty braces zero the whole value, whichever slot type T stands for.
  const T zero{};
  long n = 0;
  for (std::int32_t i = 0; i < count; ++i) n += std::memcmp(&slots[i], &zero, sizeof zero) != 0;
  return n;
}

// Zeroes the exchange arrays over their generated lengths. The counts are indexed 0 boolean, 1
// real, 2 integer, 3 time, 4 string, which is not the column order of the figures. Upward times
// and strings are not handled because the test expects their counts to be 0.
void clearExchange() {
  std::memset(dn_b, 0, sizeof(BoolWord) * static_cast<std::size_t>(_num_dn[0]));
  std::memset(dn_r, 0, sizeof(float) * static_cast<std::size_t>(_num_dn[1]));
  std::memset(dn_i, 0, sizeof(std::int32_t) * static_cast<std::size_t>(_num_dn[2]));
  std::memset(dn_t, 0, sizeof(TimeValue) * static_cast<std::size_t>(_num_dn[3]));
  std::memset(dn_c, 0, sizeof(StoreString) * static_cast<std::size_t>(_num_dn[4]));
  std::memset(up_b, 0, sizeof(BoolWord) * static_cast<std::size_t>(_num_up[0]));
  std::memset(up_r, 0, sizeof(float) * static_cast<std::size_t>(_num_up[1]));
  std::memset(up_i, 0, sizeof(std::int32_t) * static_cast<std::size_t>(_num_up[2]));
}

// The slots of the array of each column.
std::array<long, kExchangeColumns> slotsByColumn() {
  // Indices 2 and 1 are swapped on purpose: the columns put integers before reals, while _num_dn
  // and _num_up store reals first.
  return {_num_dn[0], _num_dn[2], _num_dn[1], _num_dn[3], _num_dn[4], _num_up[0], _num_up[2], _num_up[1]};
}

// Runs one mover on cleared exchange arrays and counts the slots it filled. Without the clearing,
// slots left by the mover before would count again. The sources must be nonzero, as the caller
// arranges, because a copied 0 looks like a slot that was not written.
std::array<long, kExchangeColumns> copiesOf(void (*mover)()) {
  clearExchange();
  mover();
  // Must list the arrays in the order of kColumns, each with the count that belongs to it.
  return {nonzeroSlots(dn_b, _num_dn[0]), nonzeroSlots(dn_i, _num_dn[2]), nonzeroSlots(dn_r, _num_dn[1]),
          nonzeroSlots(dn_t, _num_dn[3]), nonzeroSlots(dn_c, _num_dn[4]), nonzeroSlots(up_b, _num_up[0]),
          nonzeroSlots(up_i, _num_up[2]), nonzeroSlots(up_r, _num_up[1])};
}

// Saves the value arrays, fills them with nonzero values, measures the ten movers one by one,
// restores the arrays and then compares. The checks wait until after the restore: an early return
// in between, such as a failed ASSERT, would leave the filler values behind for later tests in the
// process.
TEST(GeneratedCounts, ExchangeArraysAndTheCopiesOfEachMover) {
  // The value arrays are the whole process's; they are put back as they were.
  const std::vector<BoolWord> b(mr_b, mr_b + NUM_mr_b);
  const std::vector<float> r(mr_r, mr_r + NUM_mr_r);
  const std::vector<std::int32_t> i(mr_i, mr_i + NUM_mr_i);
  const std::vector<TimeValue> t(mr_t, mr_t + NUM_mr_t);
  // The texts are saved as one run of raw bytes, so a single memcpy puts them back complete,
  // including the bytes after each terminator.
  std::vector<char> c(static_cast<std::size_t>(NUM_mr_c) * sizeof(StoreString));
  std::memcpy(c.data(), mr_c, c.size());
  // The filler values matter only in being nonzero, so that a copied value shows up in its
  // exchange slot.
  std::fill(mr_b, mr_b + NUM_mr_b, BoolWord{1});
  std::fill(mr_r, mr_r + NUM_mr_r, 1.0f);
  std::fill(mr_i, mr_i + NUM_mr_i, 1);
  std::fill(mr_t, mr_t + NUM_mr_t, TimeValue{1, 1});
  // One character is enough: it makes the first byte of the text nonzero, and a copy of it is then
  // counted.
  for (std::int32_t s = 0; s < NUM_mr_c; ++s) std::strcpy(mr_c[s], "x");

  // The two arrays follow the order of kColumns, and one reason covers all eight columns of the
  // mover.
  struct Mover {
    const char* name;
    void (*run)();
    std::array<long, kExchangeColumns> whole;     // the application's copies, by column
    std::array<long, kExchangeColumns> standing;  // ours less those, as far as understood
    const char* why;
  };
  // The figures by mover add up to the slot figures further down. For booleans down, 14 + 262 +
  // 258 + 288 + 72 + 154 + 48 + 47 + 229 + 500 = 1872, and the standing differences add up to 8. A
  // change to one mover's difference needs the matching slot row changed too.
  const Mover movers[] = {
      {"_R10_R20", _R10_R20_move_vals, {14, 0, 67, 0, 0, 50, 17, 42}, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"_R10_R40", _R10_R40_move_vals, {262, 2, 36, 1, 0, 64, 0, 26}, {1, 0, 0, 0, 0, 0, 0, 0}, kPowerUpHold},
      {"_R10_R80", _R10_R80_move_vals, {258, 14, 54, 1, 0, 209, 6, 58}, {5, 0, 0, 0, 0, -1, 0, 0}, kGroupZero},
      {"_R10_R160", _R10_R160_move_vals, {288, 356, 144, 1, 1, 474, 236, 334}, {0, 0, 1, 0, 0, -18, 1, -1},
       kTripEdgesAndHeldBitRate},
      {"_R20_R40", _R20_R40_move_vals, {72, 3, 54, 0, 0, 3, 0, 2}, {1, 0, 0, 0, 0, 1, 0, 0}, kDelayedAuxWindow},
      {"_R20_R80", _R20_R80_move_vals, {154, 3, 32, 0, 0, 69, 0, 23}, {-1, 0, 0, 0, 0, 1, 0, 0}, kHeldResetPulse},
      {"_R20_R160", _R20_R160_move_vals, {48, 7, 64, 0, 1, 140, 72, 171}, {1, -1, 0, 0, 0, 2, 0, 16}, kKb7KwWait},
      {"_R40_R80", _R40_R80_move_vals, {47, 0, 19, 0, 0, 128, 0, 61}, {0, 0, 0, 0, 0, -2, 0, 0}, kCrossings},
      {"_R40_R160", _R40_R160_move_vals, {229, 0, 28, 0, 0, 223, 37, 190}, {0, 0, 0, 0, 0, -1, 0, 0}, kCrossings},
      {"_R80_R160", _R80_R160_move_vals, {500, 5, 91, 0, 0, 633, 71, 247}, {1, 0, 2, 0, 0, -7, 0, -1}, kRemoteNoInput},
  };
  std::vector<figures::Figure> rows;
  std::vector<std::string> labels;
  // The rows are built from pointers into these strings. Reserving the 10 * 8 = 80 places first
  // keeps push_back from reallocating, which would move the strings and could invalidate pointers
  // already taken.
  labels.reserve(std::size(movers) * kExchangeColumns);
  std::array<long, kExchangeColumns> total{};
  for (const Mover& m : movers) {
    // Measured once per mover, since another call would clear and refill the exchange arrays.
    const std::array<long, kExchangeColumns> have = copiesOf(m.run);
    for (int k = 0; k < kExchangeColumns; ++k) {
      labels.push_back(std::string(m.name) + " " + kColumns[k]);
      rows.push_back({labels.back().c_str(), have[k], m.whole[k], m.standing[k], m.why});
      // Summed over the movers for the comparison with the array lengths at the end.
      total[k] += have[k];
    }
  }
  // Removes the filler values the last mover left. The exchange arrays were not saved, so they end
  // up zeroed.
  clearExchange();
  std::copy(b.begin(), b.end(), mr_b);
  std::copy(r.begin(), r.end(), mr_r);
  std::copy(i.begin(), i.end(), mr_i);
  std::copy(t.begin(), t.end(), mr_t);
  std::memcpy(mr_c, c.data(), c.size());

  // No time or text goes from a slower group to a faster one: up_t and up_c keep their one element
  // unwritten.
  EXPECT_EQ(_num_up[3], 0);
  // If either count became nonzero, clearExchange, slotsByColumn and the column list would all
  // need that array added.
  EXPECT_EQ(_num_up[4], 0);
  // The 8 is the net of the movers' differences for booleans down: 1 + 5 + 1 - 1 + 1 + 1.
  rows.push_back({"dn_b slots", _num_dn[0], 1872, 8,
                  "5 located, as in _R10_R80, 1 as in _R20_R160 and 1 as in _R10_R40; the rest not located"});
  rows.push_back({"dn_i slots", _num_dn[2], 390, -1, kCrossings});
  // The 3 is 1 from _R10_R160 and 2 from _R80_R160.
  rows.push_back({"dn_r slots", _num_dn[1], 589, 3, kCrossings});
  rows.push_back({"dn_t slots", _num_dn[3], 3, 0, ""});
  rows.push_back({"dn_c slots", _num_dn[4], 2, 0, ""});
  rows.push_back({"up_b slots", _num_up[0], 1993, -25, kTripEdges});
  rows.push_back({"up_i slots", _num_up[2], 439, 1,
                  "one copy of ours beyond the figure in _R10_R160 not located"});
  // The 14 is 16 from _R20_R160 less 1 each in _R10_R160 and _R80_R160.
  rows.push_back({"up_r slots", _num_up[1], 1154, 14,
                  "16 located, as in _R20_R160; the rest not located: a value crosses to each group that has a "
                  "block reading it, so these follow the groups of readers and sources that differ from the "
                  "application's"});
  const std::array<long, kExchangeColumns> slots = slotsByColumn();
  // A total above the array's length means that a slot is written by more than one mover, and a
  // total below it means that a slot is written by none.
  for (int k = 0; k < kExchangeColumns; ++k) EXPECT_EQ(total[k], slots[k]) << kColumns[k] << ": every slot has one copy";
  expectFigures(rows);
}

}  // namespace
