// The engine's arithmetic.
//
// Fixed-point side (game logic): 16.16 values in signed 32 bits (65536 =
// 1.0); angles are 16-bit turns (0x10000 a full turn, 0x4000 a quarter) or,
// for the i-prefixed functions, 1024 units a turn. Angle a points along
// (sin a, cos a) in (x, z): 0 along +z, 0x4000 along +x. Everything is table
// look-up with at most one multiply-shift correction, so the results are the
// same bits on every machine.
//
// Float side (3-D work): vectors of three floats, 3 x 3 matrices stored row
// by row, and a fast one-step reciprocal square root.
#pragma once

#include <array>
#include <cstdint>

// ---------------------------------------------------------------- tables

// Sine of a quarter turn in 256 steps, 16.16, truncated toward zero.
extern const std::array<int32_t, 257> sintable;
// atan(i / 256) in 16-bit angle units, rounded to nearest (entry 256 = 0x2000).
extern const std::array<int32_t, 257> atantable;
// atan(i / 256) in 1024 units a turn, rounded to nearest (entry 256 = 128).
extern const std::array<int32_t, 257> atantable1024;

// ---------------------------------------------------------------- fixed point

struct IntVector {
  int32_t x, y, z;
};

// Sine and cosine of a 16-bit angle (only the low 16 bits count), 16.16.
int32_t fixsin(int32_t angle);
int32_t fixcos(int32_t angle);
void fixsincos(int32_t angle, int32_t& sine, int32_t& cosine);
// Sine and cosine of an angle in 1024 units a turn (only the low 10 bits
// count) straight from the table, without interpolation.
void isincos(int32_t angle, int32_t& sine, int32_t& cosine);

// Angle of the point whose component along angle 0 is b and along 0x4000 is
// a, in 16-bit units, -0x8000..0x8000. Equal magnitudes (also 0, 0) give the
// exact diagonal.
int32_t fixatan2(int32_t a, int32_t b);
// The same angle in 1024 units a turn, -512..512 (rounded table index).
int32_t iatan2(int32_t a, int32_t b);
// Length of the vector (a, b): the larger component over the sine or cosine
// of its angle. Saturates at INT32_MAX.
int32_t fixdist(int32_t a, int32_t b);
// 16.16 cross product, each product rounded at bit 15.
void fixcross(const IntVector& a, const IntVector& b, IntVector& out);
// (a * 65536) / b as a 64-bit signed division, truncated toward zero; the
// remainder goes to remainder. A quotient outside the 32-bit range (and any
// division by zero) saturates to INT32_MAX or INT32_MIN by the sign of the
// true result (0 / 0 gives 0); the remainder is then 0 for b = 0.
int32_t fixdiv(int32_t a, int32_t b, int32_t& remainder);

// ---------------------------------------------------------------- 64-bit helpers
//
// 64-bit values are plain 64-bit integers (stored low word first on this
// little-endian machine, so that they read as two 32-bit halves, low first).

uint64_t mulu64(uint32_t a, uint32_t b);
int64_t muls64(int32_t a, int32_t b);
// Unsigned 64 / 32 to a 32-bit quotient. A quotient that does not fit, and
// division by zero of a non-zero value, give 0xFFFFFFFF.
uint32_t divu64(uint64_t n, uint32_t d);
// Signed 64 / 32 to 32 bits, truncated toward zero (sign from both signs);
// saturates to INT32_MAX / INT32_MIN like fixdiv.
int32_t divs64(int64_t n, int32_t d);
// n - quotient * d with the quotient of divu64 / divs64 (the true remainder
// whenever the quotient fits).
uint64_t modu64(uint64_t n, uint32_t d);
int64_t mods64(int64_t n, int32_t d);
uint64_t add64(uint64_t a, uint64_t b);
int64_t neg64(int64_t a);
// Shifts by n bits; 0..63 as usual, 64 or more shift everything out (sar64
// leaves the sign in every bit). Negative n shifts nothing.
uint64_t shl64(uint64_t a, int32_t n);
uint64_t shr64(uint64_t a, int32_t n);
int64_t sar64(int64_t a, int32_t n);
// a (sign-extended) shifted left by n into 64 bits.
int64_t toint64shl(int32_t a, int32_t n);

// ---------------------------------------------------------------- float conversion

struct Vector {
  float x, y, z;
};

// Three rows of three floats: m[0..2] row 0, m[3..5] row 1, m[6..8] row 2.
struct Matrix {
  float m[9];
};

// A projected screen point.
struct ScreenPoint {
  float x, y;
};

// The projection used by transformpointsview, set by the 3-D view code:
// scale k and the screen centre.
struct ViewProjection {
  float k, centrex, centrey;
};
extern ViewProjection viewprojection;

// Float to integer conversions saturate like the processor's: NaN and values
// outside the 32-bit range give INT32_MIN.
// n integers to floats; src and dst may be the same memory.
void inttofloat(int32_t n, const int32_t* src, float* dst);
// n 16.16 values to floats (times 1/65536).
void fixtofloat(int32_t n, const int32_t* src, float* dst);
void fixsincosf(int32_t angle, float& sine, float& cosine);
// n floats to integers, rounded to nearest (ties to even).
void floattoint4(int32_t n, const float* src, int32_t* dst);
// n floats to 16.16 values (times 65536, rounded to nearest).
void scalefloattoint(int32_t n, const float* src, int32_t* dst);
void intvectofloat(const IntVector& in, Vector& out);
// Each component truncated toward zero.
void floatvectoint(const Vector& in, IntVector& out);
// When f is NaN or infinite: sets it to 0 and returns 1; else 0.
int32_t fixnanfloat(float& f);
double hypotd(double a, double b);

// The run-time library's maths error record, as matherr sees it.
enum class MathErrType : int32_t { domain = 1, sing, overflow, underflow, tloss, ploss };
struct MathErr {
  MathErrType type;
  const char* name;  // the failing function, e.g. "acos"
  double arg1, arg2;
  double retval;
};
// Replaces the result of a domain error: pi or -pi for acos (by the sign of
// the argument), 0 for any other function; other errors pass unchanged.
// Returns non-zero (handled).
int32_t matherr(MathErr& err);

// ---------------------------------------------------------------- vectors and matrices
//
// Outputs may be the same object as an input.

void vecadd(const Vector& a, const Vector& b, Vector& out);
void vecsub(const Vector& a, const Vector& b, Vector& out);
void vecaddn(int32_t n, Vector* vecs, const Vector& v);
void vecsubn(int32_t n, Vector* vecs, const Vector& v);
void vecaddnto(int32_t n, const Vector* in, const Vector& v, Vector* out);
void vecsubnto(int32_t n, const Vector* in, const Vector& v, Vector* out);
void vecscale(const Vector& v, float s, Vector& out);
// out[i] = in[i] * s, and out[i] += in[i] * s, over n floats from the end.
void scalefloats(int32_t n, const float* in, float s, float* out);
void addscaledfloats(int32_t n, const float* in, float s, float* out);
float vecdot(const Vector& a, const Vector& b);
void veccross(const Vector& a, const Vector& b, Vector& out);
float veclength(const Vector& v);
float vecdistance(const Vector& a, const Vector& b);
// The one-step reciprocal square root estimate the three below use.
float fastrsqrt(float s);
// Scale to length 1 (the zero vector stays zero).
void vecnormalize(const Vector& v, Vector& out);
void vecsetlength(const Vector& v, float length, Vector& out);
void veccrossnormal(const Vector& a, const Vector& b, Vector& out);
// Angle between two vectors in radians, 0..pi.
float vecangle(const Vector& a, const Vector& b);

// Rotation from three angles in 1024 units a turn through the fixed-point
// sine and cosine.
void matrixfromangles(Matrix& out, float a, float b, float c);
// Rotations about one axis, from a 16-bit angle or from radians.
void rotxmatrix(Matrix& out, int32_t angle);
void rotymatrix(Matrix& out, int32_t angle);
void rotzmatrix(Matrix& out, int32_t angle);
void rotxmatrixf(Matrix& out, float radians);
void rotymatrixf(Matrix& out, float radians);
void rotzmatrixf(Matrix& out, float radians);
void transposematrix(const Matrix& in, Matrix& out);
// Row i of out = row i of a times b.
void mulmatrix(const Matrix& a, const Matrix& b, Matrix& out);
float matrixdet(const Matrix& m);
// out = v x M (row vector times matrix).
void matrixapply(const Vector& v, const Matrix& m, Vector& out);
// The same two on nine floats row by row and on three: out may be an input.
void mulmatrixf(const float* a, const float* b, float* out);
void matrixapplyf(const float* p, const float* m, float* out);
// matrixapply over n points; out may be in.
void transformpoints(int32_t n, const Vector* in, const Matrix& m, Vector* out);
// matrixapply, then + trans, over n points.
void transformpointstrans(int32_t n, const Vector* in, const Matrix& m, const Vector& trans,
                          Vector* out);
// As transformpointstrans into out, then each point with z > 0 is projected
// with viewprojection into screen[i]; a point at or behind z = 0 gets no
// screen point. Returns 1 when any point lay at or behind z = 0, else 0.
int32_t transformpointsview(int32_t n, const Vector* in, const Matrix& m, const Vector& trans,
                            Vector* out, ScreenPoint* screen);
