// Point sampling and surface normals: the bilinear coefficients, the cell
// rule, interpolation and extrapolation, normals of planes, the height scale
// flag, and points too far away for any cell.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "tests/grid/GridTestSupport.h"
#include "grid/GridFile.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// Used only for the azimuths expected from the plane normals below.
constexpr double kPi = std::numbers::pi;

// A grid file written byte by byte from value(row, col), opened in the
// chosen mode with its header loaded.
class SampledGrid {
 public:
  // Values are laid out row by row from (1, 1), matching the node order GridBytes writes for the
  // cape. The open is checked with EXPECT_TRUE because a fatal gtest assertion cannot abort a
  // constructor, so a failed open is reported and construction carries on.
  SampledGrid(const rcGridCape& cape, const std::function<float(int row, int col)>& value, bool mapped = false) {
    std::vector<std::uint32_t> bits;
    for (int row = 1; row <= cape.NumRow; ++row)
      for (int col = 1; col <= cape.NumCol; ++col) bits.push_back(FloatBits(value(row, col)));
    grid.GridName = dir / "s.grd";
    WriteFile(grid.GridName, GridBytes(cape, bits));
    grid.SetMapped(mapped);
    EXPECT_TRUE(grid.OpenGSGrid());
    grid.GetGridCape();
  }
  // dir is declared before grid, so grid is destroyed first and the temporary directory outlives
  // the file object that uses it.
  TempDir dir;
  GridFile grid;
};

// The corners are chosen so every coefficient is exact in binary and can be compared with
// EXPECT_EQ. The first case is z = 10x + 10y, so Kxy = 0 and the centre is 10. The second has only
// z01 = 1, giving z = y - xy, so Ky = 1, Kxy = -1 and the centre is 0.5 - 0.25 = 0.25.
TEST(GetBilinearCoefs, CoefficientsOfTheUnitCell) {
  struct Case {
    double z00, z10, z11, z01;
    double Kx, Ky, Kxy, K0, centre;
  };
  const Case cases[] = {
      {0, 10, 20, 10, 10, 10, 0, 0, 10},
      {0, 0, 0, 1, 0, 1, -1, 0, 0.25},
  };
  for (const Case& c : cases) {
    double Kx, Ky, Kxy, K0;
    // Arguments are origin, steps, then the corners counter-clockwise from the lower left: z00,
    // z10 (x + dx), z11, z01 (y + dy).
    GetBilinearCoefs(0, 0, 1, 1, c.z00, c.z10, c.z11, c.z01, Kx, Ky, Kxy, K0);
    EXPECT_EQ(Kx, c.Kx);
    EXPECT_EQ(Ky, c.Ky);
    EXPECT_EQ(Kxy, c.Kxy);
    EXPECT_EQ(K0, c.K0);
    EXPECT_EQ(Kx * 0.5 + Ky * 0.5 + Kxy * 0.25 + K0, c.centre);
  }
}

// The coefficients describe the surface in map coordinates, not cell-local ones. With an origin
// far from zero the products round, so each corner is checked within a tolerance.
TEST(GetBilinearCoefs, SurfaceInMapCoordinatesPassesThroughTheCorners) {
  const double x0 = 100, y0 = 200, dx = 0.5, dy = 0.25;
  const double z00 = 3, z10 = 5, z11 = 11, z01 = 4;
  double Kx, Ky, Kxy, K0;
  GetBilinearCoefs(x0, y0, dx, dy, z00, z10, z11, z01, Kx, Ky, Kxy, K0);
  auto z = [&](double x, double y) { return Kx * x + Ky * y + Kxy * x * y + K0; };
  EXPECT_NEAR(z(x0, y0), z00, 1e-8);
  EXPECT_NEAR(z(x0 + dx, y0), z10, 1e-8);
  EXPECT_NEAR(z(x0 + dx, y0 + dy), z11, 1e-8);
  EXPECT_NEAR(z(x0, y0 + dy), z01, 1e-8);
}

// A zero x step makes the slope division fail instead of yielding infinities.
TEST(GetBilinearCoefs, ZeroStepIsADivisionError) {
  double Kx, Ky, Kxy, K0;
  EXPECT_THROW(GetBilinearCoefs(0, 0, 0, 1, 0, 1, 3, 1, Kx, Ky, Kxy, K0), orolith::ZeroDivideError);
}

// 4 columns x 3 rows over x = 0..3, y = 0..2, steps 1; the heights are not
// one bilinear surface, so each cell has its own. Node (row 3, col 4) is blank.
float Height(int row, int col) {
  if (row == 3 && col == 4) return GridBlankStored;
  const float x = static_cast<float>(col - 1), y = static_cast<float>(row - 1);
  return x * x + 3 * y * y + x * y;
}

// The cell through its corners in cell-local fractions u, v: a formulation
// of the same surface independent of the one under test.
double LocalBilinear(int row, int col, double u, double v) {
  // u runs along the columns and v along the rows. u = v = 0 returns Height(row, col), and values
  // outside 0..1 extrapolate the same cell.
  return Height(row, col) * (1 - u) * (1 - v) + Height(row, col + 1) * u * (1 - v) +
         Height(row + 1, col + 1) * u * v + Height(row + 1, col) * (1 - u) * v;
}

class Sampling : public ::testing::TestWithParam<bool> {
 protected:
  // The sampled grid is built in the initializer list so GetParam() chooses stream or mapped
  // access before any test body runs.
  Sampling() : g(MakeCape(4, 3, 0, 3, 0, 2), Height, GetParam()) {}
  SampledGrid g;
};

TEST_P(Sampling, HeightsInsideOnTheBorderAndBeyond) {
  struct Case {
    double X, Y;
    // An empty optional means the result must be bit-identical to GridBlankPreset.
    std::optional<double> z;  // nothing: the blank value
  };
  const Case cases[] = {
      {1, 1, 5},                                  // on node (2, 2)
      {2.5, 0.5, LocalBilinear(1, 3, 0.5, 0.5)},  // inside cell (1, 3)
      {1.25, 1.75, LocalBilinear(2, 2, 0.25, 0.75)},
      {3, 1, std::nullopt},                           // X = NumCol - 1: a node, but no cell
      {1, 2, std::nullopt},                           // Y = NumRow - 1
      {-0.25, 0.5, LocalBilinear(1, 1, -0.25, 0.5)},  // truncated toward zero: first cell
      {0.5, -0.75, LocalBilinear(1, 1, 0.5, -0.75)},
      {-1, 0.5, std::nullopt},
      {0.5, -1, std::nullopt},
      {2.5, 1.5, std::nullopt},  // its corner (3, 4) is blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "X=" << c.X << " Y=" << c.Y);
    const double z = g.grid.GetDataFromGrid(c.X, c.Y);
    // Both overloads must agree bit for bit, blank results included.
    EXPECT_EQ(Bits(g.grid.GetDataFromGrid(XYData{c.X, c.Y})), Bits(z));
    if (c.z)
      EXPECT_NEAR(z, *c.z, 1e-12);
    else
      EXPECT_EQ(Bits(z), Bits(GridBlankPreset));
  }
}

TEST_P(Sampling, CellOfAPoint) {
  struct Case {
    double X, Y;
    // Output values are preset (col 99, row -7) so the test can tell which outputs the call wrote.
    int col, row;  // row -7: left as it was
    bool ok;
  };
  // The column is X truncated toward zero plus one: -1.5 gives 0 and -5 gives -4, both refused. X
  // = 3 gives column 4, which starts no cell. For Y = 2 the column 1 is written and the row 3 is
  // refused.
  const Case cases[] = {
      {2.5, 1.5, 3, 2, true},   {-0.5, -0.5, 1, 1, true}, {-1.5, 0.5, 0, -7, false},
      {-5, 0.5, -4, -7, false}, {3, 0.5, 4, -7, false},   {0.5, 2, 1, 3, false},
      {-5, 1e30, -4, -7, false},  // the column is refused before the row is formed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "X=" << c.X << " Y=" << c.Y);
    std::int32_t col = 99, row = -7;
    // ok starts as the opposite of the expected answer, proving the call writes it.
    bool ok = !c.ok;
    g.grid.GetNodesFromXY(c.X, c.Y, col, row, ok);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST_P(Sampling, NoNormalOutsideOrOnABlankCorner) {
  // These are, in order, a cell with the blank corner (3, 4), the last column that starts no cell,
  // and a point a whole step left of MinX.
  for (const XYData p : {XYData{2.5, 1.5}, XYData{3, 0.5}, XYData{-1, 0.5}}) {
    double cx = 7, cy = 8, cz = 9;
    EXPECT_FALSE(g.grid.GetGridNormal(p.X, p.Y, cx, cy, cz));
    EXPECT_EQ(cx, 7);
    EXPECT_EQ(cy, 8);
    EXPECT_EQ(cz, 9);
    rcCosVector v{7, 8, 9};
    EXPECT_FALSE(g.grid.GetGridNormal(p.X, p.Y, v));
    EXPECT_EQ(v.CosX, 7);
    double azimuth = 5, tangent = 6;
    EXPECT_FALSE(g.grid.Normal(p.X, p.Y, azimuth, tangent));
    EXPECT_EQ(azimuth, 5);
    EXPECT_EQ(tangent, 6);
  }
  double azimuth, tangent;
  // Cell (1, 3) has no blank corner, so a normal exists there.
  EXPECT_TRUE(g.grid.Normal(2.5, 0.5, azimuth, tangent));
}

INSTANTIATE_TEST_SUITE_P(StreamAndMapped, Sampling, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mapped" : "Stream"; });

// Planes over a 3 x 3 grid at x = 10..14, y = 20..24 (steps 2).
TEST(GridNormal, PlanesGiveTheirSlopeAndTheBearingDownhill) {
  const double s = 0.5;
  struct Case {
    const char* name;
    double gx, gy;  // z = gx * x + gy * y
    double azimuth;
  };
  // Azimuths are the bearing downhill. A plane rising toward +X faces down toward -X, which is
  // 3π/2, and the flat plane reports π.
  const Case cases[] = {
      {"flat", 0, 0, kPi},
      {"rising toward +X", s, 0, 3 * kPi / 2},
      {"rising toward -X", -s, 0, kPi / 2},
      {"rising toward +Y", 0, s, kPi},
      {"rising toward -Y", 0, -s, 2 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampledGrid g(MakeCape(3, 3, 10, 14, 20, 24), [&](int row, int col) {
      // Node (row, col) lies at x = 10 + 2(col - 1), y = 20 + 2(row - 1). The +1 keeps the heights
      // away from zero.
      return static_cast<float>(c.gx * (10 + 2 * (col - 1)) + c.gy * (20 + 2 * (row - 1)) + 1);
    });
    // For s = 0.5 on one axis, n = sqrt(1.25), so the expected cosines are 0.5/n and 1/n.
    const double n = std::sqrt(c.gx * c.gx + c.gy * c.gy + 1);
    rcCosVector v;
    // The normal and the slope are taken in different cells, (1, 1) and (2, 2); a plane must give
    // the same answer in both.
    ASSERT_TRUE(g.grid.GetGridNormal(11, 21.5, v));
    EXPECT_NEAR(v.CosX, c.gx / n, 1e-15);
    EXPECT_NEAR(v.CosY, c.gy / n, 1e-15);
    EXPECT_NEAR(v.CosZ, 1 / n, 1e-15);
    double azimuth = -1, tangent = -1;
    ASSERT_TRUE(g.grid.Normal(13.5, 23, azimuth, tangent));
    EXPECT_DOUBLE_EQ(azimuth, c.azimuth);
    EXPECT_NEAR(tangent, std::hypot(c.gx, c.gy), 1e-15);
  }
}

TEST(GridNormal, HeightsOverAThousandWhenAsked) {
  // The heights are not a plane, so the normals differ from point to point and the scaling is
  // checked at two points.
  auto metres = [](int row, int col) { return static_cast<float>(0.25 * col * col + 0.5 * row * col); };
  auto kilometres = [&](int row, int col) { return 1000 * metres(row, col); };
  const rcGridCape cape = MakeCape(3, 3, 0, 4, 0, 4);
  SampledGrid plain(cape, metres), scaled(cape, kilometres);
  scaled.grid.NeedZDiv1000 = true;
  for (const XYData p : {XYData{0.5, 1}, XYData{3, 3.5}}) {
    double ax, ay, az, bx, by, bz;
    ASSERT_TRUE(plain.grid.GetGridNormal(p.X, p.Y, ax, ay, az));
    ASSERT_TRUE(scaled.grid.GetGridNormal(p.X, p.Y, bx, by, bz));
    EXPECT_NEAR(bx, ax, 1e-12);
    EXPECT_NEAR(by, ay, 1e-12);
    EXPECT_NEAR(bz, az, 1e-12);
    // Interpolation keeps the heights as stored.
    const double z = scaled.grid.GetDataFromGrid(p.X, p.Y);
    // The flag is cleared only to show that interpolation ignores it. It is then restored for the
    // next point.
    scaled.grid.NeedZDiv1000 = false;
    EXPECT_EQ(scaled.grid.GetDataFromGrid(p.X, p.Y), z);
    EXPECT_NEAR(z, 1000 * plain.grid.GetDataFromGrid(p.X, p.Y), 1e-9);
    scaled.grid.NeedZDiv1000 = true;
  }
}

// Whatever the operation, a point whose cell index does not fit raises.
TEST(PointSampling, PointsTooFarAwayRaise) {
  SampledGrid g(MakeCape(3, 3, 0, 2, 0, 2), [](int, int) { return 1.0f; });
  // With MinX = MaxX = 5 over three columns, the x step is zero.
  SampledGrid flat(MakeCape(3, 3, 5, 5, 0, 2), [](int, int) { return 1.0f; });  // StepX = 0
  struct Case {
    GridFile* grid;
    double X, Y;
    const char* message;
  };
  // 1e12 fits a 64-bit integer but not a 32-bit cell index. 1e30 and NaN cannot be converted at
  // all. On the flat grid, (6 - 5) / 0 divides by zero and (5 - 5) / 0 is 0 / 0.
  const Case cases[] = {
      {&g.grid, 1e12, 0.5, "Range check error"},  // fits 64 bits, not 32
      {&g.grid, -3e9, 0.5, "Range check error"},
      {&g.grid, 0.5, 1e12, "Range check error"},
      {&g.grid, 1e30, 0.5, "Invalid floating point operation"},  // beyond 64 bits
      {&g.grid, std::nan(""), 0.5, "Invalid floating point operation"},
      {&flat.grid, 6, 0.5, "Floating point division by zero"},
      {&flat.grid, 5, 0.5, "Invalid floating point operation"},  // 0 / 0
  };
  const std::function<void(GridFile&, double, double)> operations[] = {
      [](GridFile& f, double x, double y) { f.GetDataFromGrid(x, y); },
      [](GridFile& f, double x, double y) { f.GetDataFromGrid(XYData{x, y}); },
      [](GridFile& f, double x, double y) {
        std::int32_t col, row;
        bool ok;
        // Even the call that reports through ok must raise here rather than return false.
        f.GetNodesFromXY(x, y, col, row, ok);
      },
      [](GridFile& f, double x, double y) {
        rcCosVector v;
        f.GetGridNormal(x, y, v);
      },
      [](GridFile& f, double x, double y) {
        double a, t;
        f.Normal(x, y, a, t);
      },
  };
  for (const Case& c : cases) {
    for (std::size_t op = 0; op < std::size(operations); ++op) {
      SCOPED_TRACE(testing::Message() << "X=" << c.X << " Y=" << c.Y << " operation " << op);
      try {
        operations[op](*c.grid, c.X, c.Y);
        ADD_FAILURE() << "answered instead of raising";
      } catch (const orolith::Error& e) {
        // Errors are told apart by their message text, so each case's message must match exactly.
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

}  // namespace

}  // namespace orolith
