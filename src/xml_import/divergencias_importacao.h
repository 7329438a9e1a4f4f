#pragma once
// "RELATÓRIO DE DIVERGENCIAS DA IMPORTAÇÃO DO XML DA NFe - ENTRADA": the
// divergences between imported documents and SEFAZ's answers that were
// recorded for a company on one day, one line each, under the company's logo
// and name, with the user and the moment of printing at the foot.
#include "platform/report/report.h"

#include <QImage>
#include <QString>

#include <functional>

namespace ne::xml_import {

// The company's divergences of the day (:CODIGO_EMPRESA, :DATA_IMPORTACAO):
// only rows stored for that day exactly, without a time of day.
extern const QString kSelectDivergencias;

class RelatorioDivergencias : public report::Report {
public:
    // `linhas`: the rows of kSelectDivergencias (not owned).
    explicit RelatorioDivergencias(report::RowSource* linhas);

    // The company's logo, asked for once per report: printing it again
    // reuses what the first print loaded. A failure leaves the logo out.
    std::function<QImage()> Logotipo;
    // The database user shown at the foot.
    std::function<QString()> Usuario;

    report::ImageItem& ppImage1() const { return *logo_; }
    report::Label& ppLabel2() const { return *usuario_; }
    // ppRDivergenciaBeforePrint.
    void BeforePrint() override;

private:
    report::ImageItem* logo_ = nullptr;
    report::Label* usuario_ = nullptr;
    report::Label* empresa_ = nullptr;
    int logoTag_ = 0;  // 1 once the logo was asked for
};

} // namespace ne::xml_import
