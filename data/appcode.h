// The application's code as the runtime calls it: the pieces of every rate group, the value
// movers between groups, the end-of-pass staging arrays and the start values. All generated.
#pragma once
#include <cstdint>

#include "data/vartables.h"

using PieceFn = void (*)();

inline constexpr int kRateGroups = 5;  // 10, 20, 40, 80 and 160 ms

// The pieces of each group in run order (the last ones end with the group's end-of-pass update).
extern const PieceFn* const _rg_pieces[kRateGroups];
extern const std::int32_t _rg_piece_count[kRateGroups];

// The mover of groups f < s (index by group), null elsewhere.
extern const PieceFn _rg_movers[kRateGroups][kRateGroups];

void _R10_R20_move_vals();
void _R10_R40_move_vals();
void _R10_R80_move_vals();
void _R10_R160_move_vals();
void _R20_R40_move_vals();
void _R20_R80_move_vals();
void _R20_R160_move_vals();
void _R40_R80_move_vals();
void _R40_R160_move_vals();
void _R80_R160_move_vals();

// Sizes of the exchange arrays, in the order b, r, i, t, c.
extern const std::int32_t _num_up[5];
extern const std::int32_t _num_dn[5];

// The blocks' own tables: hidden words kept beside the value arrays (arrival orders, rings of
// samples, names); their sizes in the order b, r, i, t, c.
extern BoolWord _own_b[];
extern float _own_r[];
extern std::int32_t _own_i[];
extern TimeValue _own_t[];
extern StoreString _own_c[];
extern const std::int32_t _num_own[5];

// Staging of the unit delays.
extern float _zblock[];
extern BoolWord _zblockb[];
extern std::int32_t _zblocki[];

// Zeroes the value, exchange, staging and pending arrays.
void _app_clear_store();
// Zeroes only the unit-delay staging, the storage of pending signals and the blocks' own tables.
void _app_clear_staging();

// Installs the start and stop hooks of the folders above the executive that the application runs
// with (drivers, CAN, Modbus, service, logs, redundancy) and the application's own stand-in tasks;
// start-up calls it first, and again at every start.
void _app_install_layers();

// Puts the written values of constants, tunables and start values into the value arrays.
void _app_load_initial_values();

// Wires the per-instance records of the runtime blocks: phase 0 those of the 10 ms group, which
// block start-up wires before it takes the fast-log ring, phase 1 those of the slower groups.
void _app_wire_pid_records(int phase);

// Sets the start state of every block of a group that has one (derived constants such as filter
// coefficients), in the group's run order.
void _app_start_blocks(int group);
// The next device block type (a hardware, CAN, Modbus or service block) whose block start ran
// with no code registered for it since it was last asked, or null. Such blocks run as nothing.
const char* _app_unregistered_device_type();

// At the application's stop: what the device blocks started (their tasks), slowest group first.
void _app_stop_tasks();

// The hidden words of the device blocks and the stored constants of every block (the persistent
// words that have no name: a lag's fixed time constant, a UDP port's address octets), by sheet
// and "BLOCK.FIELD" (the field's name in the catalogue), for the code outside the pieces that
// fills or reads them; the table ends with a null address.
struct HiddenWord {
  const char* sheet;
  const char* name;
  char type;  // as in the variable table
  void* address;
};
extern const HiddenWord _hidden_word[];
extern const std::int32_t numHiddenWord;

// Signals of sheets that are not written yet: storage of their own, named for the tests.
struct PendingVar {
  const char* name;  // full name
  char type;         // as in the variable table
  void* address;
  const char* rateGroup;  // "_R10" .. "_R160"
};
extern const PendingVar _pending_var[];
extern const std::int32_t numPendingVar;

// 1 for the controller's whole application, 0 for an application made of some of its sheets (a
// test's): only the whole one must have every word the runtime requires.
extern const std::int32_t _app_is_complete;
