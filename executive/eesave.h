// The EE tunables file's two entry points for the runtime: they run the file code of data/ with
// the executive's save lock "update_ee_mutex" and busy word around it.
#pragma once

// Start-up of the persistent values, once, before the rate groups run; takes no lock.
void init_eeram();
// One save pass: waits for the save lock, holds _SYS_INFO_EE_BUSY at 1 until 200 ms after its last
// file operation, then releases both.
void update_ee();
