// The self-optimising PID block: the reset-feedback PID law in double precision with output limits
// 0..100, and an optimiser that, on request, tunes the live loop by a relay test and proposes
// new gains (see autotuner.cpp).
#pragma once
#include <cstdint>

inline constexpr int kOptiHalfCycles = 40;

// The loop and optimiser state of one instance.
struct PidOptiState {
  std::uint32_t alarm;
  std::uint32_t fault;
  double proposed[3];  // P, I, S_D_R
  double active[3];    // the gains handed to the PID law
  std::uint8_t firstCallDone;
  std::uint32_t state;
  double prevMeas;
  double prevOut;
  double filtOut;
  double filtMeas;
  double measCoeff;
  double avgPeriod;  // Tu, seconds
  double shapeRatio;
  double stateTimer;
  double testTimer;
  std::uint32_t halfCycle;  // number of the next half-cycle to record, from 1
  double switchTime[kOptiHalfCycles];
  double monitor;
  double holdLevel;
  double timeoutHistory;
  double runMin;
  double runMax;
  double upperBand;
  double lowerBand;
  double cycleMax[kOptiHalfCycles];
  double cycleMin[kOptiHalfCycles];
  double cycleUp[kOptiHalfCycles];
  double cycleDown[kOptiHalfCycles];
  double reentry[kOptiHalfCycles];
  double curReentry;
  std::int32_t windowStart;  // 41: not yet set
  double heldOutput;
  double upLevel;
  double downLevel;
  double recUpLevel;
  double recDownLevel;
  std::uint32_t adapting;
  std::uint32_t upTimedOut;
  std::uint32_t downTimedOut;
  double relayGain;
  double measBeforeStep;
  double passCounter;
  double pvMin, pvMax;
  double upStep, downStep;
  double settlePvMin, settlePvMax;
  double output;
  double testStep;  // B
  // The PID law.
  double prevError;
  std::uint8_t initialised;
  double filtError;
  double feedback;
  double prevTrack;
};

// One record per instance. "piece" fields are written by the owning piece before every call,
// "start" fields once by block start-up, the others only by pid_opti.
struct PidOptiVars {
  float processValue;  // piece
  float setPoint;      // piece
  float intGain;       // piece
  float propGain;      // piece
  float derivRatio;    // piece
  float droop;         // piece
  float* prevError;    // start: hidden reals of the block
  float* filtError;
  float* feedback;
  float* prevTrack;
  float* output;  // start
  float thresh;   // piece
  float track;    // piece
  std::uint32_t selected;  // piece
  std::uint32_t reset;     // piece
  std::uint32_t prevReset;
  std::uint32_t resetEdge;
  std::uint32_t enable;  // piece
  std::uint32_t prevEnable;
  std::uint32_t enableEdge;
  float procMoveLimit;    // piece
  float outMoveLimit;     // piece
  float droopMoveLimit;   // piece
  float respTimeLimit;    // piece
  std::int32_t form;      // piece: 1 P, 2 PI, other PID
  float fastSlow;         // piece
  std::int32_t procType;  // piece
  float optiSpare;        // start
  float* calcP;           // start
  float* calcI;
  float* calcSdr;
  std::int32_t* status;  // start
  std::int32_t* alarm;
  std::int32_t* fault;
  std::int32_t faultLatch;
  float* procError;  // start
  float dt;          // start
  std::int32_t threshMode;  // piece
  std::int32_t rateMode;    // start
  PidOptiState** stateHandle;  // start
  // Inputs at the enable edge.
  float snapSdr, snapSp, snapProcMove, snapOutMove, snapDroopMove, snapRespTime;
  std::int32_t snapForm;
  float snapFastSlow;
  std::int32_t snapProcType;
  std::int32_t checkCode;
  float restart;     // piece or start
  float subGate;     // start
  float spare;       // start
  std::int32_t abortRequest;
  std::int32_t* initialisedMirror;  // start: boolean words of the block
  double* reference;                 // start
  float* monitor;                    // start
  float* filtMeas;                   // start
  float* filtOut;
  std::int32_t movingLimitCheck;  // start
  std::int32_t* prevResetMirror;  // start: boolean words
  std::int32_t* prevEnableMirror;
  std::int32_t* faultLatchMirror;
  float droopRef;  // piece
  float snapDroopRef;
};

// One pass. Mode 0 (and 1) runs the optimiser and the law; mode 2 restores the loop state from the
// hidden variables and runs the law alone; a higher mode only updates the error, edges and check.
std::int32_t pid_opti(PidOptiVars* v, std::int32_t mode);

// The PID law; returns the output.
double PID_2_OPTI(PidOptiState* const* handle, std::int32_t form, std::int32_t rateMode, std::int32_t threshMode,
                  std::uint32_t selected, std::int32_t initFromOutput, double sp, double pv, double track, double p,
                  double i, double sdr, double thresh, double dt, double reset);

// The optimiser: one call per pass.
void RunOptiPID(PidOptiState* const* handle, std::int32_t rateMode, std::uint32_t selected, std::uint32_t enable,
                std::int32_t form, std::int32_t procType, std::uint32_t resetEdge, std::int32_t threshMode, float p,
                float i, float sdr, float thresh, float pv, float sp, float track, float procMoveLimit,
                float outMoveLimit, float respTime, float fastSlow, float spareIn, float dt, std::int32_t checkCode,
                float droop, float droopMoveLimit, float droopRef, float restart, float subGate, float spare,
                std::int32_t movingLimitCheck, double* output, double* propP, double* propI, double* propSdr,
                std::int32_t* status, std::int32_t* alarm, std::int32_t* fault, double* reference, float* monitor);
