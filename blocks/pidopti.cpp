/*
 * Runs a PID block whose gains can also be optimised. pid_opti is the per-pass entry: it derives
 * the reset and enable edges, sets the check code and then, by mode, either runs the control law
 * PID_2_OPTI directly or hands the pass to RunOptiPID. The working state is kept in double behind
 * stateHandle; mirrorState copies it into the block's float words after a RunOptiPID pass, and a
 * mode 2 pass first loads it back from them.
 */
#include "blocks/pidopti.h"

#include "blocks/pid2.h"
#include "executive/finite.h"

// The output is the gain times the filtered error plus, except in form 1, a feedback state drawn
// toward track. First use or a reset starts the feedback at track, so with no error the output
// begins there.
double PID_2_OPTI(PidOptiState* const* handle, std::int32_t form, std::int32_t rateMode, std::int32_t threshMode,
                  std::uint32_t selected, std::int32_t initFromOutput, double sp, double pv, double track, double p,
                  double i, double sdr, double thresh, double dt, double reset) {
  PidOptiState& s = **handle;
  if (s.initialised == 0 || reset == 1.0) {
    s.prevError = 0.0;
    s.filtError = 0.0;
    s.feedback = track;
    s.prevTrack = track;
    s.initialised = 1;
  }
  // The floor keeps pidShape from dividing by zero. The gain k uses i itself, so outside form 1 an
  // i of 0 leaves the feedback alone as output.
  const double ieff = i > 0.0 ? i : 1e-5;
  PidShape<double> shape = pidShape(ieff, sdr, dt);
  const bool propOnly = form == 1;
  double k;
  if (propOnly) {
    shape.lag = dt / 2.0;
    k = p;
  } else {
    k = p * i * (dt / 2.0 + 1.0 / shape.rate);
    if (rateMode == 1) k *= dt;
  }
  const double e = sp - pv;
  const double a = shape.rate * dt / 2.0;
  const double c = (1.0 - a) / (1.0 + a);
  const double k1 = propOnly ? 0.0 : 2.0 * shape.lead / (dt + 2.0 * shape.lag);
  if (k1 != 0.0) {
    const double k2 = dt / (dt + 2.0 * shape.lag);
    s.filtError = s.filtError + k1 * (e - s.prevError) + k2 * (e + s.prevError - 2.0 * s.filtError);
  } else {
    s.filtError = e;
  }
  const double delta = rateMode == 1 ? track - s.prevTrack : 0.0;
  s.feedback = track + (s.feedback - track) * c + delta;

  double y;
  if (initFromOutput > 0) {
    // Starts the law so that this pass's output is the tracking input, and the next pass moves on
    // from there without a bump.
    if (propOnly) {
      s.prevError = e;
      y = p * s.filtError;
    } else {
      // Solves for a past error and filter state that make the next filter update give 0 if e
      // stays the same. With k1 = 2 and e = 1, m is 3, prevError 5/3 and filtError 4/3; the next
      // pass adds 2 * (1 - 5/3) = -4/3, and the k2 term is 1 + 5/3 - 8/3 = 0. At k1 = 0.5 m would
      // be 0, hence the substitute.
      double m = 2.0 * k1 - 1.0;
      if (m == 0.0) m = 1e-5;
      s.prevError = (2.0 * k1 * e + e) / m;
      s.filtError = (s.prevError - e) * k1;
      s.feedback = k1 == 0.0 ? track - delta / c - e * k : track - delta / c;
      y = track;
    }
  } else {
    s.prevError = e;
    y = k * s.filtError + (propOnly ? 0.0 : s.feedback);
  }
  if (y > 100.0) y = 100.0;
  if (y < 0.0) y = 0.0;
  if (selected == 0) {
    if (threshMode == 1 && s.filtError > thresh) y = 101.0;
    if (threshMode == 2 && s.filtError < -thresh) y = -1.0;
  }
  s.prevTrack = track;
  return y;
}

namespace {

// Taken once, on the pass where enable rises, so later passes compare with the start of the run
// and even a slow drift of a setting is noticed.
void takeSnapshot(PidOptiVars* v) {
  v->snapSdr = v->derivRatio;
  v->snapSp = v->setPoint;
  v->snapProcMove = v->procMoveLimit;
  v->snapOutMove = v->outMoveLimit;
  v->snapDroopMove = v->droopMoveLimit;
  v->snapRespTime = v->respTimeLimit;
  v->snapForm = v->form;
  v->snapFastSlow = v->fastSlow;
  v->snapProcType = v->procType;
  v->snapDroopRef = v->droopRef;
}

// The check codes of the block's own conditions while an optimisation runs; the last that applies
// stands.
void checkWhileEnabled(PidOptiVars* v, bool edge) {
  if (v->reset == 1) v->checkCode = 1;
  if (v->rateMode == 1) v->checkCode = 8;
  if (v->selected == 0) v->checkCode = 9;
  // On the enabling pass the snapshot still holds the previous run's settings, because pid_opti
  // renews it after this call; comparing now would raise false codes.
  if (edge) return;
  if (v->snapProcMove != v->procMoveLimit) v->checkCode = 10;
  if (v->snapOutMove != v->outMoveLimit) v->checkCode = 11;
  if ((v->procType == 1 || v->procType == 2) && v->snapRespTime != v->respTimeLimit) v->checkCode = 12;
  if (v->snapForm != v->form) v->checkCode = 13;
  if (v->snapFastSlow != v->fastSlow) v->checkCode = 14;
  if (v->snapDroopRef != v->droopRef) v->checkCode = 18;
  if (v->snapDroopMove != v->droopMoveLimit) v->checkCode = 20;
  if (v->snapProcType != v->procType) v->checkCode = 15;
  // Changes on one side of 1 are accepted, since pidShape switches its law there: 0.5 to 0.9
  // passes, 0.5 to 1.5 gives 16.
  if ((v->snapSdr > 1.0f && v->derivRatio < 1.0f) || (v->snapSdr < 1.0f && v->derivRatio > 1.0f)) v->checkCode = 16;
  if (v->snapSp != v->setPoint) v->checkCode = 17;
}

void mirrorState(PidOptiVars* v, const PidOptiState& s) {
  *v->prevError = static_cast<float>(s.prevError);
  *v->filtError = static_cast<float>(s.filtError);
  *v->feedback = static_cast<float>(s.feedback);
  *v->prevTrack = static_cast<float>(s.prevTrack);
  *v->initialisedMirror = s.initialised;
  *v->filtMeas = static_cast<float>(s.filtMeas);
  *v->filtOut = static_cast<float>(s.filtOut);
  *v->prevResetMirror = static_cast<std::int32_t>(v->prevReset);
  *v->prevEnableMirror = static_cast<std::int32_t>(v->prevEnable);
  *v->faultLatchMirror = v->faultLatch;
}

}  // namespace

std::int32_t pid_opti(PidOptiVars* v, std::int32_t mode) {
  PidOptiState& s = **v->stateHandle;
  *v->procError = v->setPoint - v->processValue - v->droop;

  std::int32_t keptStatus = 0, keptAlarm = 0, keptFault = 0;
  if (mode == 2) {
    s.prevError = *v->prevError;
    s.filtError = *v->filtError;
    s.feedback = *v->feedback;
    s.prevTrack = *v->prevTrack;
    s.filtMeas = *v->filtMeas;
    s.filtOut = *v->filtOut;
    s.initialised = static_cast<std::uint8_t>(*v->initialisedMirror);
    v->prevReset = static_cast<std::uint32_t>(*v->prevResetMirror);
    v->prevEnable = static_cast<std::uint32_t>(*v->prevEnableMirror);
    v->faultLatch = *v->faultLatchMirror;
    keptStatus = *v->status;
    keptAlarm = *v->alarm;
    keptFault = *v->fault;
  }

  v->resetEdge = v->reset == 1 && v->prevReset == 0 ? 1 : 0;
  v->prevReset = v->reset;

  const bool enabled = v->enable == 1;
  if (enabled && v->prevEnable == 0) {
    v->checkCode = 0;
    v->enableEdge = 1;
  } else if (enabled) {
    v->enableEdge = 0;
  } else {
    v->checkCode = 0;
    v->enableEdge = 0;
  }
  v->prevEnable = v->enable;
  if (enabled && v->enableEdge == 1) {
    checkWhileEnabled(v, true);
    takeSnapshot(v);
  } else if (enabled) {
    checkWhileEnabled(v, false);
  }
  // Comes after the other checks, so an abort overrides their codes, and it applies even while the
  // block is not enabled.
  if (v->abortRequest == 1) v->checkCode = 19;

  // Leaves only after the edges are updated, so an enable or reset that rose during such a pass is
  // not seen as new later.
  if (mode > 2) return 0;
  if (mode == 2) {
    *v->status = keptStatus;
    *v->alarm = keptAlarm;
    *v->fault = keptFault;
    *v->output = static_cast<float>(PID_2_OPTI(v->stateHandle, v->form, v->rateMode, v->threshMode, v->selected, 0,
                                               v->setPoint, v->processValue + v->droop, v->track, v->propGain,
                                               v->intGain, v->derivRatio, v->thresh, v->dt, 0.0));
    return 0;
  }

  double output = *v->output;
  double gains[3] = {*v->calcP, *v->calcI, *v->calcSdr};
  RunOptiPID(v->stateHandle, v->rateMode, v->selected, v->enable, v->form, v->procType, v->resetEdge, v->threshMode,
             v->propGain, v->intGain, v->derivRatio, v->thresh, v->processValue, v->setPoint, v->track,
             v->procMoveLimit, v->outMoveLimit, v->respTimeLimit, v->fastSlow, v->optiSpare, v->dt, v->checkCode,
             v->droop, v->droopMoveLimit, v->droopRef, v->restart, v->subGate, v->spare, v->movingLimitCheck,
             &output, &gains[0], &gains[1], &gains[2], v->status, v->alarm, v->fault, v->reference, v->monitor);
  *v->output = static_cast<float>(output);
  *v->calcP = static_cast<float>(gains[0]);
  *v->calcI = static_cast<float>(gains[1]);
  *v->calcSdr = static_cast<float>(gains[2]);

  // A non-finite state word is cleared together with the output; during an optimisation that
  // ends the test with fault 4.
  double* const words[] = {&s.filtError, &s.feedback, &s.filtMeas, &s.filtOut};
  bool bad = false;
  // Each word is tested as a float, the form mirrorState stores, so a finite double too large for
  // a float is cleared too.
  for (double* w : words)
    if (!_finite(static_cast<float>(*w))) {
      *w = 0.0;
      bad = true;
    }
  if (!_finite(*v->output)) bad = true;
  if (bad) {
    *v->output = 0.0f;
    s.output = 0.0;
    if (enabled) {
      *v->fault = 4;
      v->checkCode = 4;
    }
  }

  if (enabled) {
    // The first fault of a run is latched and reported until enable drops: if 4 is followed by 7,
    // the block still shows 4.
    if (v->faultLatch == 0 && v->faultLatch != *v->fault)
      v->faultLatch = *v->fault;
    else
      *v->fault = v->faultLatch;
  } else {
    v->faultLatch = 0;
    *v->fault = 0;
  }
  // Mirrored last, so the float words receive the cleared state and the current fault latch.
  mirrorState(v, s);
  return 0;
}
