// Turning chosen IFC files into models in the world. Loads run one after another: the importer
// holds one conversion at a time, and a file chosen during a load waits for it.
import * as FRAGS from "@thatopen/fragments";
import * as THREE from "three";
// The worker ships among the viewer's own assets, so models load with no network at all.
import workerUrl from "@thatopen/fragments/worker?url";

const errorText = (error) => (typeof error === "string" ? error : error?.message ?? String(error));

export class ModelLoader {
  constructor(world, setStatus) {
    this.world = world;
    this.setStatus = setStatus;
    this.importer = new FRAGS.IfcImporter();
    this.importer.wasm = { path: "./wasm/", absolute: false };
    this.manager = null;
    this.managerPromise = null;
    this.models = [];
    this.queue = Promise.resolve();
  }

  // Resolves once this file's load has ended, successfully or not.
  enqueue(file) {
    const run = this.queue.then(() => this.load(file));
    this.queue = run;
    return run;
  }

  // One manager for the page's life: every caller shares the same pending creation, and a failed
  // creation is forgotten so that the next load tries again.
  getManager() {
    if (!this.managerPromise) {
      this.managerPromise = Promise.resolve()
        .then(() => {
          const manager = new FRAGS.FragmentsModels(workerUrl);
          manager.models.list.onItemSet.add(() => {
            manager.update(true).catch((error) => console.error(error));
          });
          this.manager = manager;
          return manager;
        })
        .catch((error) => {
          this.managerPromise = null;
          throw error;
        });
    }
    return this.managerPromise;
  }

  async load(file) {
    const name = file.name;
    this.setStatus(`Procesando ${name}...`);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const converted = await this.importer.process({ bytes });
      const manager = await this.getManager();
      const camera = this.world.camera.three;
      const model = await manager.load(converted, { modelId: name, camera });
      this.world.scene.three.add(model.object);
      this.models.push(model);
      await manager.update(true);
      const sphere = new THREE.Box3().setFromObject(model.object).getBoundingSphere(new THREE.Sphere());
      await this.world.camera.controls.fitToSphere(sphere, true);
      this.setStatus(`${name} cargado.`);
    } catch (error) {
      console.error(error);
      this.setStatus(`Error al procesar ${name}: ${errorText(error)}`);
    }
  }
}
