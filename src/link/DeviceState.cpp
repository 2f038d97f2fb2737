/*
 * Sorts incoming listing values into typed cells and reads them back as doubles. Storing and
 * reading both go through cellOf and one kind table built at compile time, so a cell is read as
 * the type it was written in; the same 32 bits taken as the other type would give a meaningless
 * number. Out-of-range values are clamped, and indexes without a cell are dropped or read as 0.
 */
#include "link/DeviceState.h"

#include <cmath>
#include <limits>

namespace vc {

namespace {

using Kind = UnitRecord::CellKind;

// Kind of each cell 0..99 of the information listing.
constexpr std::array<Kind, UnitRecord::kInfoCells> makeCellKinds()
{
    // Starts as None throughout, so an index left out of the lists below is not stored.
    std::array<Kind, UnitRecord::kInfoCells> k{};
    for (int i : {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 21, 22, 25, 36, 37, 38, 39, 40, 42, 44, 48, 51, 54, 55})
        k[size_t(i)] = Kind::Float;
    for (int i : {5, 6, 7, 23, 24, 41, 43, 45, 46, 47, 49, 50, 52, 53, 69, 70, 72, 73})
        k[size_t(i)] = Kind::Int;
    for (int i = 14; i <= 20; ++i)
        k[size_t(i)] = Kind::Int;
    for (int i = 26; i <= 33; ++i)
        k[size_t(i)] = Kind::Int;
    for (int i = 56; i <= 67; ++i)
        k[size_t(i)] = Kind::Int;
    return k;
}

constexpr auto kCellKinds = makeCellKinds();

} // namespace

qint32 UnitRecord::truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined: 3e9 gives 2147483647, while -3.7 simply gives -3.
    if (t <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (t >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(t);
}

namespace {

float toFloatSaturated(double v)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // NaN fails both comparisons and stays NaN, unlike in truncToInt.
    if (v > kMax)
        return std::numeric_limits<float>::max();
    if (v < -kMax)
        return -std::numeric_limits<float>::max();
    return float(v);
}

} // namespace

UnitRecord::CellKind UnitRecord::cellKind(int cell)
{
    return cell >= 0 && cell < kInfoCells ? kCellKinds[size_t(cell)] : Kind::None;
}

int UnitRecord::cellOf(int index)
{
    // Tested before the table, which holds None for 34 and 35 and would reject them.
    if (index == 34)
        return 5;
    if (index == 35)
        return 25;
    return cellKind(index) == Kind::None ? -1 : index;
}

UnitRecord::CellKind UnitRecord::indexKind(int index)
{
    const int cell = cellOf(index);
    return cell < 0 ? Kind::None : kCellKinds[size_t(cell)];
}

void UnitRecord::storeInfo(int index, double value)
{
    const int cell = cellOf(index);
    if (cell < 0)
        return;
    if (kCellKinds[size_t(cell)] == Kind::Float)
        info[size_t(cell)].setFloat(toFloatSaturated(value));
    else
        info[size_t(cell)].setInt(truncToInt(value));
}

double UnitRecord::value(int index) const
{
    const int cell = cellOf(index);
    if (cell < 0)
        return 0;
    return kCellKinds[size_t(cell)] == Kind::Float ? double(info[size_t(cell)].toFloat())
                                                    : double(info[size_t(cell)].toInt());
}

void UnitRecord::storeEeprom(int index, double value)
{
    if (index < 0 || index >= kEepromSize)
        return;
    eeprom[size_t(index)] = toFloatSaturated(std::trunc(value));
    eepromRead[size_t(index)] = 1;
}

} // namespace vc
