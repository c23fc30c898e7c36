#pragma once
// Construction order of the process-wide objects, lowest first; the C++ runtime destroys them in
// reverse. Each object is defined in its own subsystem's source with STATIC_ORDER(its slot), so the
// order holds across translation units: the process's own set-up before anything opens a file, the
// sound output (closed last, after the Demo has written the material files), then the Demo
// (destroyed after the logs, so nothing it does at exit logs), the logs late, the table of vertex
// attribute names last.

#define STATIC_ORDER(slot) __attribute__((init_priority(slot)))

constexpr int kStaticProcessStart = 999;       // core/main.cpp: descriptors 0-2, SIGXFSZ, out of memory
constexpr int kStaticAudioOutput = 1000;       // core/Audio.cpp: closed after the Demo wrote its files
constexpr int kStaticDemo = 1001;              // demo/Demo.cpp
constexpr int kStaticParticleHandles = 1002;   // particle program and kernel handles
constexpr int kStaticOclContext = 1003;        // the OpenCL context record
constexpr int kStaticOverlayShader = 1004;     // the shared overlay shader record
constexpr int kStaticSparkPools = 1005;        // part six's spark-pool arrays
constexpr int kStaticInfoLog = 1006;           // core/Log.cpp: creates or empties "log.txt"
constexpr int kStaticErrorLog = 1007;          // core/Log.cpp
constexpr int kStaticVertexAttributeNames = 1008;  // render: names of the vertex attributes
