// The trend log's part in the executive's start, frames and stop: its words bound with the rate
// groups, its block taken and filled before its task starts, a sampler at every group's resume
// (the 160 ms one then publishes), the block freed at the stop.
#include "executive/layerhooks.h"
#include "logs/loglayer.h"
#include "logs/trendlog.h"

namespace {

std::int32_t sample10() { return populate_R10Data_Log_Values(), 0; }
std::int32_t sample20() { return populate_R20Data_Log_Values(), 0; }
std::int32_t sample40() { return populate_R40Data_Log_Values(), 0; }
std::int32_t sample80() { return populate_R80Data_Log_Values(), 0; }
std::int32_t sample160() {
  populate_R160Data_Log_Values();
  UpdateDataLogOutputValues();
  return 0;
}

const LayerHookEntry kHooks[] = {
    {LayerStage::BindWords, BindTrendWords}, {LayerStage::PassEnd10, sample10},
    {LayerStage::PassEnd20, sample20},       {LayerStage::PassEnd40, sample40},
    {LayerStage::PassEnd80, sample80},       {LayerStage::PassEnd160, sample160},
};

}  // namespace

bool InstallTrendLogHooks() { return InstallLayerHooks(kHooks); }
