#pragma once
// A model (sharing its parts) placed in the world by a matrix: what gathering
// hands to bucket building for each visible model.

#include "scene/maths/CMatrix.h"
#include "scene/model/CModel.h"

namespace OrvalisSDK {

class CXformModel {
public:
    CXformModel() = default;
    CXformModel(const CModel& model, const CMatrix& matrix) : m_model(model), m_matrix(matrix) {}

    const CModel& Model() const { return m_model; }
    const CMatrix& Matrix() const { return m_matrix; }
    void SetMatrix(const CMatrix& matrix) { m_matrix = matrix; }

private:
    CModel m_model;
    CMatrix m_matrix;
};

}  // namespace OrvalisSDK
