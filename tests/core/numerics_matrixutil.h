/*
 * Converts between row lists, 1-based Rectangular Tmatrix objects and Eigen matrices, so tests can
 * state inputs literally and compute reference results with Eigen.
 */
#pragma once

// Matrices of the numerical tests: built from rows, and as Eigen matrices
// for the reference computations.

#include "numerics/matrix.h"

#include <Eigen/Dense>

#include <memory>
#include <vector>

namespace vektest {

using Rows = std::vector<std::vector<double>>;

// Needs at least one row; the column count is taken from the first row.
inline std::unique_ptr<vek::Tmatrix> FromRows(const Rows& rows, const char* comment = "in")
{
    auto m = std::make_unique<vek::Tmatrix>(
        comment, vek::Tkind::Rectangular, static_cast<unsigned>(rows.size()), static_cast<unsigned>(rows[0].size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[0].size(); ++j)
            m->Putij(static_cast<int>(i + 1), static_cast<int>(j + 1), rows[i][j]);
    return m;
}

// Copies through the 1-based Getij into 0-based Eigen indices.
inline Eigen::MatrixXd ToEigen(const vek::Tmatrix& m)
{
    Eigen::MatrixXd e(m.nRows(), m.nCols());
    for (unsigned i = 1; i <= m.nRows(); ++i)
        for (unsigned j = 1; j <= m.nCols(); ++j)
            e(i - 1, j - 1) = m.Getij(static_cast<int>(i), static_cast<int>(j));
    return e;
}

} // namespace vektest
