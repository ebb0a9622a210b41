// One custom function body over the caller's own pin storage, sized by the pins the body uses.
// Tests and benchmarks share it.
#pragma once
#include <cstdint>
#include <vector>

#include "blocks/customfunc.h"

struct CFuncCall {
  // `repeat` < 0: the body's own repeat count.
  explicit CFuncCall(const char* body, std::int32_t repeat = -1) : def(findCFuncBody(body)) {
    if (!def) return;  // run() then does nothing, and every array stays empty
    auto size = [&](int kind) { return static_cast<std::size_t>(def->pins[kind] > 0 ? def->pins[kind] : 1); };
    ai.assign(size(0), 0.0);
    ii.assign(size(1), 0);
    bi.assign(size(2), 0);
    ao.assign(size(3), 0.0f);
    io.assign(size(4), 0);
    bo.assign(size(5), 0);
    for (float& x : ao) aoAt.push_back(&x);
    for (std::int32_t& x : io) ioAt.push_back(&x);
    for (std::int32_t& x : bo) boAt.push_back(&x);
    rpt = repeat < 0 ? def->repeat : repeat;
  }
  CFuncCall(const CFuncCall&) = delete;

  void run() {
    if (def) def->body("TEST.INSTANCE", &rpt, ai.data(), ii.data(), bi.data(), aoAt.data(), ioAt.data(), boAt.data(), 0.16);
  }

  const CFuncBodyDef* def;
  std::int32_t rpt = 0;
  std::vector<double> ai;
  std::vector<std::int32_t> ii, bi;
  std::vector<float> ao;
  std::vector<std::int32_t> io, bo;
  std::vector<float*> aoAt;
  std::vector<std::int32_t*> ioAt, boAt;
};
