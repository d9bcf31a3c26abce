// The IDS editor of the local Ostrino. The document lives in the page as the engine's JSON form
// (see ids/document_json.hpp); the engine reads, writes and judges it, and offers the IFC schema
// of each version. Everything from files reaches the page through textContent or value, never as
// markup. Controls have ids derived from their place in the document, so that a redraw after a
// structural change gives the focus back to the control that had it.
(() => {
  const INFO_FIELDS = [
    ["title", "Título (obligatorio)", "text"],
    ["version", "Versión del documento", "text"],
    ["author", "Autor (correo electrónico)", "email"],
    ["date", "Fecha", "date"],
    ["copyright", "Derechos de autor", "text"],
    ["milestone", "Hito", "text"],
    ["purpose", "Propósito", "text"],
    ["description", "Descripción", "textarea"],
  ];
  const FACET_NAMES = {
    entity: "Entidad",
    attribute: "Atributo",
    classification: "Clasificación",
    property: "Propiedad",
    material: "Material",
    partOf: "Parte de",
  };
  const CARDINALITIES = [
    ["required", "Obligatorio"],
    ["optional", "Opcional"],
    ["prohibited", "Prohibido"],
  ];
  const OCCURS = [
    ["1:unbounded", "Obligatoria: los elementos aplicables deben existir"],
    ["0:unbounded", "Opcional: si existen, deben cumplir los requisitos"],
    ["0:0", "Prohibida: no debe existir ningún elemento aplicable"],
  ];
  const RESTRICTION_KINDS = [
    ["enumeration", "uno de"],
    ["pattern", "patrón"],
    ["minInclusive", "mínimo (incluido)"],
    ["minExclusive", "mínimo (excluido)"],
    ["maxInclusive", "máximo (incluido)"],
    ["maxExclusive", "máximo (excluido)"],
    ["length", "longitud exacta"],
    ["minLength", "longitud mínima"],
    ["maxLength", "longitud máxima"],
    ["totalDigits", "dígitos totales"],
    ["fractionDigits", "dígitos decimales"],
    ["whiteSpace", "espacios"],
  ];
  const VALUE_KINDS = [
    ["any", "Cualquiera"],
    ["simple", "Valor exacto"],
    ["enumeration", "Enumeración"],
    ["pattern", "Patrón"],
    ["bounds", "Límites"],
    ["length", "Longitudes"],
  ];
  const number = new Intl.NumberFormat("es-ES");
  const $ = (id) => document.getElementById(id);

  // The IFC versions and part-of relations IDS allows, the restriction bases the engine reads and
  // the SI unit of each unit kind, from the engine (its IDS schema, value kinds and unit tables).
  let vocabulary = { versions: [], relations: [], bases: [], units: {} };
  let doc = emptyDocument();
  let fileName = "especificacion.ids";
  let dirty = false;
  const schemas = new Map(); // version → schema answer, or a promise while it loads
  const standard = new Map(); // engine route → its answer (null when refused), or a promise while it loads
  const awaitingType = new WeakSet(); // property facets whose standard data type the user is choosing
  let serverProblems = [];
  let checkTimer = 0;
  let checkSerial = 0;

  function emptyDocument() {
    const info = {};
    for (const [key] of INFO_FIELDS) info[key] = "";
    return { info, specifications: [] };
  }

  function newSpecification() {
    return {
      name: "",
      description: "",
      identifier: "",
      instructions: "",
      ifcVersions: ["IFC4"],
      minOccurs: 1,
      maxOccurs: "unbounded",
      applicability: [newFacet("entity")],
      requirements: [],
      requirementsDescription: "",
    };
  }

  function newFacet(kind) {
    const simple = () => ({ simpleValue: "" });
    const common = { cardinality: "required", instructions: "" };
    switch (kind) {
      case "entity":
        return { facet: "entity", name: simple(), predefinedType: null, instructions: "" };
      case "attribute":
        return { facet: "attribute", name: simple(), value: null, ...common };
      case "classification":
        return { facet: "classification", value: null, system: simple(), uri: "", ...common };
      case "property":
        return {
          facet: "property",
          propertySet: simple(),
          baseName: simple(),
          value: null,
          dataType: "",
          uri: "",
          ...common,
        };
      case "material":
        return { facet: "material", value: null, uri: "", ...common };
      default:
        return {
          facet: "partOf",
          entity: { name: simple(), predefinedType: null },
          relation: "",
          ...common,
        };
    }
  }

  // ---- small DOM helpers ----
  function el(tag, props = {}, children = []) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props)) {
      if (value === undefined || value === null) continue;
      if (key === "text") node.textContent = value;
      else if (key === "class") node.className = value;
      else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
      else if (key in node && key !== "list") node[key] = value;
      else node.setAttribute(key, value);
    }
    for (const child of [].concat(children)) if (child) node.append(child);
    return node;
  }

  function options(select, pairs, selected) {
    for (const [value, label] of pairs) select.append(el("option", { value, text: label }));
    select.value = selected;
    return select;
  }

  function field(id, label, control, hint) {
    control.id = id;
    return el("div", { class: "ost-field" }, [
      el("label", { for: id, text: label }),
      control,
      hint ? el("p", { class: "ost-hint", id: `${id}-hint`, text: hint }) : null,
    ]);
  }

  function textInput(value, onChange, props = {}) {
    return el("input", {
      type: "text",
      value: value ?? "",
      oninput: (e) => {
        onChange(e.target.value);
        changed();
      },
      ...props,
    });
  }

  function textArea(value, onChange) {
    return el("textarea", {
      value: value ?? "",
      rows: 2,
      oninput: (e) => {
        onChange(e.target.value);
        changed();
      },
    });
  }

  function setStatus(text, isError) {
    $("ost-status").textContent = text;
    $("ost-status").classList.toggle("is-error", Boolean(isError));
  }

  // ---- the IFC schema of each version ----
  function schemaFor(version) {
    const known = schemas.get(version);
    if (known && !(known instanceof Promise)) return known;
    if (!known) {
      const loading = fetch(`api/schema?version=${encodeURIComponent(version)}`)
        .then((r) => (r.ok ? r.json() : Promise.reject(new Error(version))))
        .then((schema) => {
          schema.classByName = new Map(schema.classes.map((c) => [c.name, c]));
          schema.typeByName = new Map(schema.dataTypes.map((t) => [t.name, t]));
          schemas.set(version, schema);
          fillDatalists(version, schema);
          redraw();
        })
        .catch(() => {
          schemas.delete(version);
          setStatus(`No se pudo cargar el esquema ${version} del motor local.`, true);
        });
      schemas.set(version, loading);
    }
    return null;
  }

  function fillDatalists(version, schema) {
    const classes = el("datalist", { id: `ost-classes-${version}` });
    for (const c of schema.classes) if (c.root) classes.append(el("option", { value: c.name, label: c.label }));
    const types = el("datalist", { id: `ost-types-${version}` });
    for (const t of schema.dataTypes)
      types.append(el("option", { value: t.name, label: t.unit ? `${t.label} · ${t.unit}` : t.label }));
    $("ost-datalists").append(classes, types);
  }

  function predefinedList(version, className) {
    const schema = schemaFor(version);
    const entry = schema && schema.classByName.get(String(className).toUpperCase());
    if (!entry || entry.predefinedTypes.length === 0) return undefined;
    const id = `ost-predefined-${version}-${entry.name}`;
    if (!$(id)) {
      const list = el("datalist", { id });
      for (const value of entry.predefinedTypes) list.append(el("option", { value }));
      $("ost-datalists").append(list);
    }
    return id;
  }

  // Points the predefined type fields of a facet at the types of the class just entered, without a
  // redraw that would take the focus from where the user went.
  function offerPredefined(prefix, version, className) {
    const list = predefinedList(version, className ?? "");
    const fields = [$(`${prefix}-simple`)];
    for (let i = 0; $(`${prefix}-r${i}-value`); i++)
      if ($(`${prefix}-r${i}-kind`).value === "enumeration") fields.push($(`${prefix}-r${i}-value`));
    for (const input of fields.filter(Boolean))
      if (list) input.setAttribute("list", list);
      else input.removeAttribute("list");
  }

  function unitName(kind) {
    const unit = vocabulary.units[kind];
    return unit ? `${unit.name} (${unit.symbol})` : kind;
  }

  function firstVersion(spec) {
    return spec.ifcVersions[0] || "IFC4";
  }

  // ---- the standard property sets of each version, from the engine ----
  // The answer of the route, or undefined while it loads; a refusal (an unknown class, a set that
  // is not standard) is remembered as null.
  function standardAnswer(route) {
    const known = standard.get(route);
    if (known instanceof Promise) return undefined;
    if (known !== undefined) return known;
    standard.set(
      route,
      fetch(`api/${route}`)
        .then((r) => (r.ok ? r.json() : null))
        .catch(() => null)
        .then((answer) => {
          standard.set(route, answer);
          offerStandard();
        }),
    );
    return undefined;
  }

  // Asked only for what can be an answer: a class the version's schema has, a set with a
  // standard set's prefix; not for every text on the way to one.
  function setsFor(version, className) {
    if (!className || !schemaFor(version)?.classByName.has(className)) return undefined;
    const query = `version=${encodeURIComponent(version)}&class=${encodeURIComponent(className)}`;
    return standardAnswer(`property-sets?${query}`)?.propertySets;
  }

  function standardSet(version, name) {
    if (!/^(Pset|Qto)_./.test(name)) return undefined;
    return standardAnswer(`property-set?version=${encodeURIComponent(version)}&name=${encodeURIComponent(name)}`);
  }

  // The class a specification applies to, when its applicability names one.
  function applicableClass(spec) {
    const entity = spec.applicability.find((f) => f.facet === "entity");
    return entity?.name && "simpleValue" in entity.name ? entity.name.simpleValue : "";
  }

  function datalist(id, entries) {
    if (!$(id)) {
      const list = el("datalist", { id });
      for (const [value, label] of entries) list.append(el("option", { value, label }));
      $("ost-datalists").append(list);
    }
    return id;
  }

  function pointList(input, list) {
    if (!input) return;
    if (list) input.setAttribute("list", list);
    else input.removeAttribute("list");
  }

  // Points the fields of each property facet at what the standard offers for its specification's
  // class and version: the sets that apply, the chosen set's properties (with their data types),
  // the chosen property's enumeration values, and its definition as a hint. Drawn in place, so
  // that the focus stays where the user is.
  function offerStandard() {
    doc.specifications.forEach((spec, s) => {
      const version = firstVersion(spec);
      const className = applicableClass(spec);
      for (const key of ["applicability", "requirements"])
        spec[key].forEach((facet, f) => {
          if (facet.facet !== "property") return;
          const id = `ost-s${s}-${key === "applicability" ? "app" : "req"}-f${f}`;
          const sets = setsFor(version, className);
          pointList(
            $(`${id}-propertySet-simple`),
            sets
              ? datalist(
                  `ost-psets-${version}-${className}`,
                  sets.map((x) => [
                    x.name,
                    x.kind === "quantity" ? "Conjunto de cantidades" : "Conjunto de propiedades",
                  ]),
                )
              : "ost-psets",
          );
          const setName = facet.propertySet && "simpleValue" in facet.propertySet ? facet.propertySet.simpleValue : "";
          const set = standardSet(version, setName);
          pointList(
            $(`${id}-baseName-simple`),
            set &&
              datalist(
                `ost-props-${version}-${set.name}`,
                set.properties.map((p) => [p.name, p.dataType ?? ""]),
              ),
          );
          const baseName = facet.baseName && "simpleValue" in facet.baseName ? facet.baseName.simpleValue : "";
          const property = set?.properties.find((p) => p.name === baseName);
          const hint = $(`${id}-baseName-hint`);
          if (hint)
            hint.textContent = property
              ? `${property.name} de ${set.name}${property.dataType ? ` · ${property.dataType}` : ""}` +
                (property.definition ? ` · ${property.definition}` : "")
              : set
                ? `Propiedades de ${set.name}: elija una de la lista.`
                : "";
          // A standard property the user has just chosen brings its data type along when none is
          // given yet; a document opened as it is keeps what it says.
          if (awaitingType.has(facet) && property) {
            awaitingType.delete(facet);
            const input = $(`${id}-dataType`);
            if (property.dataType && !facet.dataType && input) {
              input.value = property.dataType;
              input.dispatchEvent(new Event("input"));
            }
          }
          const values =
            property && property.enumeration.length
              ? datalist(
                  `ost-enum-${version}-${set.name}-${property.name}`,
                  property.enumeration.map((v) => [v, v]),
                )
              : undefined;
          pointList($(`${id}-value-simple`), values);
          for (let i = 0; $(`${id}-value-r${i}-value`); i++)
            if ($(`${id}-value-r${i}-kind`).value === "enumeration") pointList($(`${id}-value-r${i}-value`), values);
        });
    });
  }

  // ---- value editor: a simple value, or a restriction of any kind ----
  function valueKind(value) {
    if (!value) return "any";
    if ("simpleValue" in value) return "simple";
    const kinds = (value.restriction.facets || []).map((f) => f.kind);
    if (kinds.length === 0 || kinds.every((k) => k === "enumeration")) return "enumeration";
    if (kinds.every((k) => k === "pattern")) return "pattern";
    if (kinds.every((k) => /^(min|max)(In|Ex)clusive$/.test(k))) return "bounds";
    if (kinds.every((k) => /^(length|minLength|maxLength)$/.test(k))) return "length";
    return kinds[0] === "pattern" ? "pattern" : "enumeration";
  }

  function freshValue(kind, previous) {
    const keep = previous && "simpleValue" in previous ? previous.simpleValue : "";
    const base = /bounds/.test(kind) ? "xs:double" : "xs:string";
    switch (kind) {
      case "any":
        return null;
      case "simple":
        return { simpleValue: keep };
      case "enumeration":
        return { restriction: { base, facets: [{ kind: "enumeration", value: keep }] } };
      case "pattern":
        return { restriction: { base, facets: [{ kind: "pattern", value: keep }] } };
      case "bounds":
        return {
          restriction: {
            base,
            facets: [
              { kind: "minInclusive", value: "" },
              { kind: "maxInclusive", value: "" },
            ],
          },
        };
      default:
        return { restriction: { base, facets: [{ kind: "minLength", value: "" }] } };
    }
  }

  // get/set reach the value inside the document; `optional` allows "Cualquiera".
  // `settled` runs when a typed simple value is left (the choices that hang on it follow).
  function valueEditor(id, label, get, set, { optional, list, hint, settled } = {}) {
    const value = get();
    const kind = valueKind(value);
    const kindSelect = options(
      el("select", {
        id: `${id}-kind`,
        "aria-label": `${label}: tipo de valor`,
        onchange: (e) => {
          set(freshValue(e.target.value, get()));
          changed();
          redraw();
        },
      }),
      VALUE_KINDS.filter(([k]) => optional || k !== "any"),
      kind,
    );
    const box = el("div", { class: "ost-value", role: "group", "aria-labelledby": `${id}-label` }, [
      el("label", { id: `${id}-label`, for: `${id}-kind`, text: label }),
      el("div", { class: "ost-value-row" }, kindSelect),
    ]);
    if (kind === "simple") {
      kindSelect.parentNode.append(
        textInput(value.simpleValue, (v) => (get().simpleValue = v), {
          id: `${id}-simple`,
          "aria-label": `${label}: valor`,
          list,
          onchange: settled,
        }),
      );
    } else if (kind !== "any") {
      const restriction = value.restriction;
      kindSelect.parentNode.append(
        options(
          el("select", {
            id: `${id}-base`,
            "aria-label": `${label}: tipo base`,
            onchange: (e) => {
              restriction.base = e.target.value;
              changed();
            },
          }),
          [
            ...(vocabulary.bases.some((b) => b.name === restriction.base)
              ? []
              : [[restriction.base, restriction.base]]),
            ...vocabulary.bases.map((b) => [b.name, `${b.name} · ${b.holds}`]),
          ],
          restriction.base,
        ),
      );
      restriction.facets.forEach((facet, i) => box.append(restrictionRow(`${id}-r${i}`, label, restriction, i, list)));
      box.append(
        el("button", {
          type: "button",
          id: `${id}-add`,
          class: "ost-small ost-secondary",
          text: "Añadir condición",
          onclick: () => {
            const last = restriction.facets[restriction.facets.length - 1];
            restriction.facets.push({ kind: last ? last.kind : "enumeration", value: "" });
            changed();
            redraw(`${id}-r${restriction.facets.length - 1}-value`);
          },
        }),
      );
    }
    if (hint) box.append(el("p", { class: "ost-hint", text: hint }));
    return box;
  }

  function restrictionRow(id, label, restriction, index, list) {
    const facet = restriction.facets[index];
    const row = el("div", { class: "ost-value-row" });
    row.append(
      options(
        el("select", {
          id: `${id}-kind`,
          "aria-label": `${label}: condición ${index + 1}`,
          onchange: (e) => {
            facet.kind = e.target.value;
            changed();
            redraw();
          },
        }),
        RESTRICTION_KINDS,
        facet.kind,
      ),
      textInput(facet.value, (v) => (facet.value = v), {
        id: `${id}-value`,
        "aria-label": `${label}: valor de la condición ${index + 1}`,
        list: facet.kind === "enumeration" ? list : undefined,
        class: facet.kind === "pattern" ? "ost-pattern" : undefined,
      }),
      el("button", {
        type: "button",
        id: `${id}-remove`,
        class: "ost-small ost-danger",
        text: "Quitar",
        "aria-label": `Quitar la condición ${index + 1} de ${label}`,
        onclick: () => {
          restriction.facets.splice(index, 1);
          changed();
          redraw(`${id.replace(/-r\d+$/, "")}-add`);
        },
      }),
    );
    if (facet.kind !== "pattern") return row;
    // The live test: what a sample text gives with the pattern, as the checker would compile it.
    const verdict = el("span", { class: "ost-pattern-test", id: `${id}-verdict`, role: "status" });
    const sample = el("input", {
      type: "text",
      id: `${id}-sample`,
      placeholder: "Texto de prueba",
      "aria-label": `${label}: texto de prueba del patrón ${index + 1}`,
      value: facet.sample ?? "",
    });
    const test = () => testPattern(facet.value, sample.value, verdict);
    sample.addEventListener("input", () => {
      Object.defineProperty(facet, "sample", { value: sample.value, enumerable: false, writable: true });
      test();
    });
    row.querySelector(`#${CSS.escape(id)}-value`).addEventListener("input", test);
    const testRow = el("div", { class: "ost-value-row" }, [sample, verdict]);
    test();
    return el("div", {}, [row, testRow]);
  }

  // The last test asked for each verdict: answers come back in any order, and only the one for
  // what the row holds now may speak.
  let patternSerial = 0;
  const lastPatternTest = new WeakMap();
  async function testPattern(pattern, sample, verdict) {
    const serial = ++patternSerial;
    lastPatternTest.set(verdict, serial);
    const current = () => lastPatternTest.get(verdict) === serial;
    try {
      const response = await fetch("api/pattern", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ pattern, samples: [sample] }),
      });
      const answer = await response.json();
      if (!response.ok) throw new Error(answer.error);
      if (current()) {
        verdict.classList.toggle("is-error", !answer.valid);
        verdict.classList.toggle("is-match", answer.valid && answer.matches[0]);
        verdict.textContent = !answer.valid
          ? "patrón no válido"
          : sample === ""
            ? "escriba un texto de prueba"
            : answer.matches[0]
              ? "coincide"
              : "no coincide";
      }
      showProblems();
    } catch {
      if (current()) verdict.textContent = "no se pudo probar";
    }
  }

  // ---- facets ----
  function cardinalitySelect(id, facet) {
    const pairs = facet.facet === "partOf" ? CARDINALITIES.filter(([c]) => c !== "optional") : CARDINALITIES;
    return field(
      id,
      "Cardinalidad",
      options(
        el("select", {
          onchange: (e) => {
            facet.cardinality = e.target.value;
            changed();
          },
        }),
        pairs,
        facet.cardinality,
      ),
    );
  }

  function facetEditor(id, spec, list, index, inRequirements) {
    const facet = list[index];
    const version = firstVersion(spec);
    const classes = `ost-classes-${version}`;
    const head = el("div", { class: "ost-facet-head" }, [
      el("strong", { text: FACET_NAMES[facet.facet] || facet.facet }),
      el("button", {
        type: "button",
        id: `${id}-remove`,
        class: "ost-small ost-danger",
        text: "Eliminar faceta",
        "aria-label": `Eliminar la faceta ${index + 1} (${FACET_NAMES[facet.facet]})`,
        onclick: () => {
          list.splice(index, 1);
          changed();
          redraw(`${id.replace(/-f\d+$/, "")}-add-kind`);
        },
      }),
    ]);
    const box = el("div", { class: "ost-facet", id, "data-facet": facet.facet }, head);
    const value = (key, label, opts) =>
      box.append(
        valueEditor(
          `${id}-${key}`,
          label,
          () => facet[key],
          (v) => (facet[key] = v),
          opts,
        ),
      );
    switch (facet.facet) {
      case "entity":
        value("name", "Clase IFC", {
          list: classes,
          settled: () => offerPredefined(`${id}-predefinedType`, version, facet.name?.simpleValue),
        });
        value("predefinedType", "Tipo predefinido", {
          optional: true,
          list: predefinedList(version, facet.name?.simpleValue ?? ""),
        });
        break;
      case "attribute":
        value("name", "Nombre del atributo");
        value("value", "Valor", { optional: true });
        break;
      case "classification":
        value("system", "Sistema de clasificación");
        value("value", "Referencia", { optional: true });
        break;
      case "property": {
        value("propertySet", "Conjunto de propiedades", { list: "ost-psets" });
        value("baseName", "Propiedad");
        box.append(el("p", { class: "ost-hint", id: `${id}-baseName-hint`, "aria-live": "polite" }));
        box.querySelector(`#${CSS.escape(id)}-baseName-simple`)?.addEventListener("input", () => {
          if (!facet.dataType) awaitingType.add(facet);
          offerStandard();
        });
        const unitHint = () => {
          const type = schemaFor(version)?.typeByName.get(facet.dataType);
          return type && type.unit
            ? `Los valores de ${type.label} se escriben en unidades SI: ${unitName(type.unit)}.`
            : "Opcional. Los valores medidos se escriben en unidades SI.";
        };
        box.append(
          field(
            `${id}-dataType`,
            "Tipo de dato",
            textInput(
              facet.dataType,
              (v) => {
                facet.dataType = v.trim().toUpperCase();
                $(`${id}-dataType-hint`).textContent = unitHint();
              },
              { list: `ost-types-${version}` },
            ),
            unitHint(),
          ),
        );
        value("value", "Valor", { optional: true });
        break;
      }
      case "material":
        value("value", "Material", { optional: true });
        break;
      default:
        box.append(
          valueEditor(
            `${id}-entity`,
            "Clase IFC del conjunto",
            () => facet.entity.name,
            (v) => (facet.entity.name = v),
            {
              list: classes,
              settled: () => offerPredefined(`${id}-entityPredefined`, version, facet.entity.name?.simpleValue),
            },
          ),
          valueEditor(
            `${id}-entityPredefined`,
            "Tipo predefinido del conjunto",
            () => facet.entity.predefinedType,
            (v) => (facet.entity.predefinedType = v),
            { optional: true, list: predefinedList(version, facet.entity.name?.simpleValue ?? "") },
          ),
          field(
            `${id}-relation`,
            "Relación",
            options(
              el("select", {
                onchange: (e) => {
                  facet.relation = e.target.value;
                  changed();
                },
              }),
              [
                ["", "Cualquier relación"],
                ...vocabulary.relations.map((r) => [r.name, r.label]),
                ...(facet.relation && !vocabulary.relations.some((r) => r.name === facet.relation)
                  ? [[facet.relation, facet.relation]]
                  : []),
              ],
              facet.relation,
            ),
          ),
        );
    }
    if (inRequirements) {
      if (facet.facet !== "entity") box.append(cardinalitySelect(`${id}-cardinality`, facet));
      if ("uri" in facet)
        box.append(
          field(
            `${id}-uri`,
            "URI (opcional)",
            textInput(facet.uri, (v) => (facet.uri = v)),
          ),
        );
      box.append(
        field(
          `${id}-instructions`,
          "Instrucciones",
          textInput(facet.instructions, (v) => (facet.instructions = v)),
        ),
      );
    }
    return box;
  }

  function facetList(id, spec, key, title) {
    const list = spec[key];
    const section = el("section", { class: "ost-facets", "aria-label": title }, el("h4", { text: title }));
    list.forEach((_, i) => section.append(facetEditor(`${id}-f${i}`, spec, list, i, key === "requirements")));
    const kinds = Object.entries(FACET_NAMES);
    const kindSelect = options(
      el("select", { id: `${id}-add-kind`, "aria-label": `Tipo de faceta para ${title.toLowerCase()}` }),
      kinds,
      key === "applicability" && !list.some((f) => f.facet === "entity") ? "entity" : "property",
    );
    section.append(
      el("div", { class: "ost-add-facet" }, [
        kindSelect,
        el("button", {
          type: "button",
          id: `${id}-add`,
          class: "ost-small",
          text: "Añadir faceta",
          onclick: () => {
            list.push(newFacet(kindSelect.value));
            changed();
            redraw(`${id}-f${list.length - 1}`);
          },
        }),
      ]),
    );
    return section;
  }

  // ---- specifications ----
  function specEditor(spec, index) {
    const id = `ost-s${index}`;
    const count = doc.specifications.length;
    const move = (delta, button) => () => {
      const target = index + delta;
      const [moved] = doc.specifications.splice(index, 1);
      doc.specifications.splice(target, 0, moved);
      changed();
      // The focus follows the moved specification; at an end its other move button takes it.
      const atEnd = (button === "up" && target === 0) || (button === "down" && target === count - 1);
      redraw(`ost-s${target}-${atEnd ? (button === "up" ? "down" : "up") : button}`);
    };
    const heading = spec.name || `Especificación ${index + 1}`;
    const head = el("div", { class: "ost-spec-head" }, [
      el("h3", { id: `${id}-heading`, text: `${index + 1}. ${heading}` }),
      el("button", {
        type: "button",
        id: `${id}-up`,
        class: "ost-small ost-secondary",
        text: "↑ Subir",
        disabled: index === 0,
        "aria-label": `Subir la especificación ${index + 1}`,
        onclick: move(-1, "up"),
      }),
      el("button", {
        type: "button",
        id: `${id}-down`,
        class: "ost-small ost-secondary",
        text: "↓ Bajar",
        disabled: index === count - 1,
        "aria-label": `Bajar la especificación ${index + 1}`,
        onclick: move(1, "down"),
      }),
      el("button", {
        type: "button",
        id: `${id}-duplicate`,
        class: "ost-small ost-secondary",
        text: "Duplicar",
        "aria-label": `Duplicar la especificación ${index + 1}`,
        onclick: () => {
          const copy = structuredClone(spec);
          copy.name = copy.name ? `${copy.name} (copia)` : "";
          doc.specifications.splice(index + 1, 0, copy);
          changed();
          redraw(`ost-s${index + 1}-name`);
        },
      }),
      el("button", {
        type: "button",
        id: `${id}-delete`,
        class: "ost-small ost-danger",
        text: "Eliminar",
        "aria-label": `Eliminar la especificación ${index + 1}`,
        onclick: () => {
          doc.specifications.splice(index, 1);
          changed();
          const next = Math.min(index, doc.specifications.length - 1);
          redraw(next >= 0 ? `ost-s${next}-name` : "ost-add-spec");
          setStatus(`Especificación «${heading}» eliminada.`);
        },
      }),
    ]);
    const versions = el(
      "div",
      { class: "ost-versions", role: "group", "aria-labelledby": `${id}-versions-label` },
      vocabulary.versions.map((v) =>
        el("label", {}, [
          el("input", {
            type: "checkbox",
            id: `${id}-v-${v}`,
            checked: spec.ifcVersions.includes(v),
            onchange: (e) => {
              spec.ifcVersions = vocabulary.versions.filter((x) =>
                x === v ? e.target.checked : spec.ifcVersions.includes(x),
              );
              changed();
              redraw();
            },
          }),
          document.createTextNode(v),
        ]),
      ),
    );
    const occursKey = `${spec.minOccurs}:${spec.maxOccurs}`;
    const occurs = options(
      el("select", {
        onchange: (e) => {
          const [min, max] = e.target.value.split(":");
          spec.minOccurs = Number(min);
          spec.maxOccurs = max === "unbounded" ? max : Number(max);
          changed();
        },
      }),
      OCCURS.some(([k]) => k === occursKey)
        ? OCCURS
        : [...OCCURS, [occursKey, `Entre ${spec.minOccurs} y ${spec.maxOccurs}`]],
      occursKey,
    );
    const grid = el("div", { class: "ost-grid" }, [
      field(
        `${id}-name`,
        "Nombre",
        textInput(spec.name, (v) => {
          spec.name = v;
          $(`${id}-heading`).textContent = `${index + 1}. ${v || `Especificación ${index + 1}`}`;
        }),
      ),
      field(
        `${id}-identifier`,
        "Identificador",
        textInput(spec.identifier, (v) => (spec.identifier = v)),
      ),
      el(
        "div",
        { class: "ost-wide" },
        field(
          `${id}-description`,
          "Descripción",
          textArea(spec.description, (v) => (spec.description = v)),
        ),
      ),
      el(
        "div",
        { class: "ost-wide" },
        field(
          `${id}-instructions`,
          "Instrucciones",
          textArea(spec.instructions, (v) => (spec.instructions = v)),
        ),
      ),
      el("div", {}, [el("label", { id: `${id}-versions-label`, text: "Versiones de IFC" }), versions]),
      field(`${id}-occurs`, "Cardinalidad de la especificación", occurs),
    ]);
    return el("section", { class: "card ost-spec", id, "aria-labelledby": `${id}-heading` }, [
      head,
      grid,
      facetList(`${id}-app`, spec, "applicability", "Aplicabilidad"),
      facetList(`${id}-req`, spec, "requirements", "Requisitos"),
      field(
        `${id}-reqdesc`,
        "Descripción de los requisitos",
        textInput(spec.requirementsDescription, (v) => (spec.requirementsDescription = v)),
      ),
    ]);
  }

  // ---- drawing ----
  function drawInfo() {
    const box = $("ost-info-fields");
    box.replaceChildren();
    for (const [key, label, type] of INFO_FIELDS) {
      const control =
        type === "textarea"
          ? textArea(doc.info[key], (v) => (doc.info[key] = v))
          : textInput(doc.info[key], (v) => (doc.info[key] = v), { type });
      const wrapper = field(`ost-info-${key}`, label, control);
      if (type === "textarea") wrapper.className = "ost-field ost-wide";
      box.append(wrapper);
    }
  }

  function drawPropertySets() {
    const names = new Set();
    const walk = (facets) =>
      facets.forEach(
        (f) => f.facet === "property" && f.propertySet?.simpleValue && names.add(f.propertySet.simpleValue),
      );
    doc.specifications.forEach((s) => (walk(s.applicability), walk(s.requirements)));
    $("ost-psets-holder")?.remove();
    const list = el("datalist", { id: "ost-psets" });
    for (const name of [...names].sort()) list.append(el("option", { value: name }));
    $("ost-datalists").append(el("div", { id: "ost-psets-holder" }, list));
  }

  function redraw(focusId) {
    const active = focusId || document.activeElement?.id;
    for (const spec of doc.specifications) spec.ifcVersions.forEach(schemaFor);
    drawPropertySets();
    const box = $("ost-specs");
    box.replaceChildren(...doc.specifications.map(specEditor));
    offerStandard();
    $("ost-no-specs").classList.toggle("is-hidden", doc.specifications.length > 0);
    if (active && $(active)) {
      const target = $(active);
      const control = target.matches("input, select, textarea, button")
        ? target
        : target.querySelector("input, select, textarea") || target.querySelector("button");
      control?.focus();
    }
    showProblems();
  }

  function redrawAll() {
    drawInfo();
    redraw();
  }

  // ---- problems: the page's own checks against the schema, and the engine's verdict ----
  function specLabel(i) {
    const spec = doc.specifications[i];
    return `Especificación ${i + 1}${spec && spec.name ? ` «${spec.name}»` : ""}`;
  }

  function describePath(path) {
    const m = /^specifications\[(\d+)\](?:\.(applicability|requirements)\[(\d+)\])?/.exec(path || "");
    if (!m) return path && path.startsWith("info") ? "Información" : "Documento";
    let text = specLabel(Number(m[1]));
    if (m[2]) text += ` · ${m[2] === "applicability" ? "aplicabilidad" : "requisito"} ${Number(m[3]) + 1}`;
    return text;
  }

  // The page says at once only what needs no rule: a field left empty. Everything else (classes,
  // predefined types, data types, values, the standard property sets) is the engine's audit.
  function localProblems() {
    const out = [];
    const invalid = new Set();
    const empty = (value) => Boolean(value) && "simpleValue" in value && value.simpleValue.trim() === "";
    doc.specifications.forEach((spec, s) => {
      for (const key of ["applicability", "requirements"])
        spec[key].forEach((facet, f) => {
          const path = `specifications[${s}].${key}[${f}]`;
          const id = `ost-s${s}-${key === "applicability" ? "app" : "req"}-f${f}`;
          const say = (text, control) => {
            out.push({ path, es: text });
            invalid.add(`${id}-${control}-simple`);
          };
          if (facet.facet === "entity" && empty(facet.name)) say("falta la clase IFC.", "name");
          if (facet.facet === "partOf" && empty(facet.entity?.name)) say("falta la clase IFC del conjunto.", "entity");
          if (facet.facet === "attribute" && empty(facet.name)) say("falta el nombre del atributo.", "name");
          if (facet.facet === "classification" && empty(facet.system))
            say("falta el sistema de clasificación.", "system");
          if (facet.facet === "property" && empty(facet.propertySet))
            say("falta el conjunto de propiedades.", "propertySet");
          if (facet.facet === "property" && empty(facet.baseName)) say("falta el nombre de la propiedad.", "baseName");
        });
    });
    return { problems: out, invalid };
  }

  // The control of the form an engine problem points at: the facet by its path, the field by the
  // part the audit names (or the form reader's longer path); in a restriction, the condition the
  // path names or whose value the problem quotes.
  const PART_FIELDS = { entity: { name: "entity", predefinedType: "entityPredefined" } };
  function controlsOf(problem) {
    const m =
      /^specifications\[(\d+)\]\.(applicability|requirements)\[(\d+)\](?:\.(\w+)(?:\.restriction\.facets\[(\d+)\])?)?/.exec(
        problem.path || "",
      );
    const part = problem.part || m?.[4];
    if (!m || !part) return [];
    const id = `ost-s${m[1]}-${m[2] === "applicability" ? "app" : "req"}-f${m[3]}`;
    if (["dataType", "relation", "cardinality"].includes(part)) return [`${id}-${part}`];
    const facet = doc.specifications[Number(m[1])]?.[m[2]]?.[Number(m[3])];
    const field = (facet?.facet === "partOf" ? PART_FIELDS.entity[part] : null) ?? part;
    if (m[5] !== undefined) return [`${id}-${field}-r${m[5]}-value`];
    if ($(`${id}-${field}-simple`)) return [`${id}-${field}-simple`];
    const rows = [];
    for (let i = 0; $(`${id}-${field}-r${i}-value`); i++) rows.push(`${id}-${field}-r${i}-value`);
    const quoted = rows.filter((row) => $(row).value && problem.es.includes(`«${$(row).value}»`));
    return quoted.length ? quoted : rows.slice(0, 1);
  }

  function showProblems() {
    const { problems, invalid } = localProblems();
    // A facet with an empty field is the page's to speak of: what the engine says of it then
    // follows from the empty field.
    const faulted = new Set(problems.map((p) => p.path));
    const engine = serverProblems.filter((p) => ![...faulted].some((f) => p.path && p.path.startsWith(f)));
    for (const p of engine) for (const id of controlsOf(p)) invalid.add(id);
    document.querySelectorAll("[aria-invalid=true]").forEach((n) => n.removeAttribute("aria-invalid"));
    for (const id of invalid) $(id)?.setAttribute("aria-invalid", "true");
    const all = [...problems, ...engine];
    const list = $("ost-problems");
    // The engine starts its texts with the place in the form, which the list says in words.
    const text = (p) => (p.path && p.es.startsWith(`${p.path}: `) ? p.es.slice(p.path.length + 2) : p.es);
    // The engine's problems carry the audit's code, which a test or a reader can rely on.
    list.replaceChildren(
      ...all.map((p) => el("li", { text: `${describePath(p.path)}: ${text(p)}`, "data-code": p.code })),
    );
    $("ost-problems-none").classList.toggle("is-hidden", all.length > 0);
  }

  // The engine judges the whole form the way it will write it; a late answer for an older form is
  // dropped.
  function scheduleCheck() {
    clearTimeout(checkTimer);
    // Counted when the form changes, not when the check starts: an answer still on its way for
    // the form before this change is then already too old.
    const serial = ++checkSerial;
    $("ost-problems").dataset.state = "checking";
    checkTimer = setTimeout(async () => {
      try {
        const response = await write();
        if (serial !== checkSerial) return;
        serverProblems = response.ok ? [] : (await response.json()).problems || [];
      } catch {
        if (serial !== checkSerial) return;
        serverProblems = [{ path: "", es: "El motor local no responde." }];
      }
      $("ost-problems").dataset.state = "done";
      showProblems();
    }, 300);
  }

  function changed() {
    dirty = true;
    offerStandard();
    showProblems();
    scheduleCheck();
  }

  function write() {
    return fetch("api/write", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(doc),
    });
  }

  // ---- document actions ----
  async function written() {
    const response = await write();
    if (response.ok) return response.text();
    const answer = await response.json().catch(() => ({}));
    serverProblems = answer.problems || [];
    showProblems();
    throw new Error(`${answer.error || "El motor local no pudo escribir el documento."} Véanse los problemas.`);
  }

  $("ost-save").addEventListener("click", async () => {
    try {
      const xml = await written();
      const base = (doc.info.title || "especificacion").replace(/[^\p{L}\p{N}_-]+/gu, "-").replace(/^-+|-+$/g, "");
      fileName = `${base || "especificacion"}.ids`;
      saveBlob(fileName, new Blob([xml], { type: "application/xml" }));
      dirty = false;
      setStatus(`Documento guardado como ${fileName}.`);
    } catch (error) {
      setStatus(`No se pudo guardar: ${error.message}`, true);
    }
  });

  let confirmNew = 0;
  $("ost-new").addEventListener("click", (event) => {
    if (dirty && !confirmNew) {
      event.target.textContent = "¿Descartar los cambios? Pulse otra vez";
      confirmNew = setTimeout(() => {
        confirmNew = 0;
        event.target.textContent = "Nuevo documento";
      }, 5000);
      return;
    }
    clearTimeout(confirmNew);
    confirmNew = 0;
    event.target.textContent = "Nuevo documento";
    doc = emptyDocument();
    dirty = false;
    serverProblems = [];
    $("ost-open-problems").replaceChildren();
    redrawAll();
    setStatus("Documento nuevo.");
    $("ost-info-title").focus();
  });

  $("ost-open").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (!file) return;
    const problems = $("ost-open-problems");
    problems.replaceChildren();
    setStatus(`Leyendo ${file.name}…`);
    try {
      const response = await fetch("api/parse", {
        method: "POST",
        headers: { "Content-Type": "application/xml" },
        body: file,
      });
      const answer = await response.json().catch(() => ({ error: "El motor local dio una respuesta ilegible." }));
      if (!response.ok) {
        for (const p of answer.problems || [])
          problems.append(el("li", { text: p.line ? `Línea ${p.line}: ${p.es}` : p.es }));
        throw new Error(`${answer.error || "No se pudo leer el documento."} El documento en edición no ha cambiado.`);
      }
      doc = answer;
      fileName = file.name;
      dirty = false;
      serverProblems = [];
      redrawAll();
      scheduleCheck();
      setStatus(`Abierto ${file.name}: ${number.format(doc.specifications.length)} especificaciones.`);
    } catch (error) {
      setStatus(`No se pudo abrir ${file.name}: ${error.message}`, true);
    }
  });

  $("ost-add-spec").addEventListener("click", () => {
    doc.specifications.push(newSpecification());
    changed();
    redraw(`ost-s${doc.specifications.length - 1}-name`);
  });

  $("ost-try").addEventListener("click", async () => {
    const model = $("ost-try-model").files[0];
    const status = $("ost-try-status");
    const say = (text, isError) => {
      status.textContent = text;
      status.classList.toggle("is-error", Boolean(isError));
    };
    if (!model) return say("Elija un modelo .ifc.", true);
    $("ost-try").disabled = true;
    $("ost-try-result").classList.add("is-hidden");
    say(`Comprobando ${model.name}…`);
    try {
      const body = new FormData();
      body.append("model", model, model.name);
      body.append("ids", new Blob([await written()], { type: "application/xml" }), fileName);
      const response = await fetch("../quenda/ids", { method: "POST", body });
      if (response.status === 413) throw new Error("El modelo es demasiado grande para comprobarlo aquí.");
      const answer = await response.json();
      if (!response.ok) throw new Error(answer.error || "No se pudo comprobar el modelo.");
      const { summary, documents } = answer.report;
      $("ost-try-total").textContent = number.format(summary.specifications);
      $("ost-try-passed").textContent = number.format(summary.passed);
      $("ost-try-failed").textContent = number.format(summary.failed);
      $("ost-try-specs").replaceChildren(
        ...documents.flatMap((d) =>
          d.specifications.map((spec) =>
            el("li", { "data-status": spec.status }, [
              el("strong", { class: spec.status, text: `${spec.statusText}: ` }),
              document.createTextNode(spec.name),
              el("div", {
                class: "ost-muted",
                text: `Aplicables: ${number.format(spec.applicable)} · cumplen: ${number.format(spec.passed)} · no cumplen: ${number.format(spec.failed)}`,
              }),
            ]),
          ),
        ),
      );
      $("ost-try-result").classList.remove("is-hidden");
      say(`Comprobación de ${model.name} terminada.`);
    } catch (error) {
      say(error instanceof Error ? error.message : "No se pudo comprobar el modelo.", true);
    } finally {
      $("ost-try").disabled = false;
    }
  });

  (async () => {
    try {
      const response = await fetch("api/ids");
      if (!response.ok) throw new Error(String(response.status));
      vocabulary = await response.json();
      setStatus("Documento nuevo: complete la información y añada especificaciones, o abra un archivo IDS.");
    } catch {
      setStatus("No se pudo cargar del motor local lo que admite IDS (versiones de IFC, relaciones).", true);
    }
    redrawAll();
    schemaFor("IFC4");
  })();
})();
